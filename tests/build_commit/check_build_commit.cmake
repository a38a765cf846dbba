# Runs cmake/build_commit.cmake with no program on PATH, as on a fresh machine that has the
# checkout but not git, against small .git directories laid out the ways git leaves them, and
# checks the commit each build would name. SCRIPT, TEMPLATE and WORK come from the test's line.

set(commit_a 0123456789abcdef0123456789abcdef01234567)
set(commit_b fedcba9876543210fedcba9876543210fedcba98)
set(failures "")

# Each case: a name, the files of the checkout as path=content pairs ("|" for a line break), and
# the commit the build should say.
function(check name expected)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(entry ${ARGN})
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} path)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 content)
    string(REPLACE "|" "\n" content "${content}")
    file(WRITE ${tree}/${path} "${content}\n")
  endforeach()
  file(MAKE_DIRECTORY ${tree}/checkout)
  set(out ${tree}/build_commit.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH= ${CMAKE_COMMAND}
      -DSOURCE_DIR=${tree}/checkout -DTEMPLATE=${TEMPLATE} -DOUT=${out} -P ${SCRIPT}
    RESULT_VARIABLE failed ERROR_VARIABLE errors)
  set(said "(nothing written)")
  if(EXISTS ${out})
    file(STRINGS ${out} said REGEX "return \"")
    string(REGEX REPLACE "^.*return \"([^\"]*)\".*$" "\\1" said "${said}")
  endif()
  if(failed OR NOT said STREQUAL expected)
    set(failures "${failures}\n  ${name}: said \"${said}\", wanted \"${expected}\" ${errors}"
      PARENT_SCOPE)
  endif()
endfunction()

check(branch_in_its_own_file 0123456789ab
  "checkout/.git/HEAD=ref: refs/heads/main"
  "checkout/.git/refs/heads/main=${commit_a}")
check(branch_in_packed_refs fedcba987654
  "checkout/.git/HEAD=ref: refs/heads/topic/text"
  "checkout/.git/packed-refs=# pack-refs with: peeled fully-peeled sorted |${commit_a} refs/heads/main|${commit_b} refs/heads/topic/text|^${commit_a}")
check(own_file_before_packed_refs 0123456789ab
  "checkout/.git/HEAD=ref: refs/heads/main"
  "checkout/.git/refs/heads/main=${commit_a}"
  "checkout/.git/packed-refs=${commit_b} refs/heads/main")
check(detached_head fedcba987654
  "checkout/.git/HEAD=${commit_b}")
check(worktree fedcba987654
  "checkout/.git=gitdir: ../main/.git/worktrees/checkout"
  "main/.git/worktrees/checkout/HEAD=ref: refs/heads/text"
  "main/.git/worktrees/checkout/commondir=../.."
  "main/.git/refs/heads/text=${commit_b}")
check(unborn_branch unknown
  "checkout/.git/HEAD=ref: refs/heads/main")
check(no_git_at_all unknown)

if(failures)
  message(FATAL_ERROR "build_commit.cmake named the wrong commit:${failures}")
endif()
