# Run at every build: writes the commit the sources are at into OUT, touching it only when it
# changes, so that `latchwork --version` names the build's own commit and nothing else rebuilds.
# Where git itself cannot answer (a fresh machine has the checkout but not the program), the
# commit is read from .git's own files; only git can tell a changed tree, so "-dirty" comes from
# git alone. A tree with no .git (a tarball) says "unknown".

# The directory holding HEAD: .git itself, or in a worktree the one its "gitdir:" line names.
function(git_dir_of source_dir out)
  set(dot_git ${source_dir}/.git)
  set(${out} "" PARENT_SCOPE)
  if(IS_DIRECTORY ${dot_git})
    set(${out} ${dot_git} PARENT_SCOPE)
  elseif(EXISTS ${dot_git})
    file(STRINGS ${dot_git} line LIMIT_COUNT 1 REGEX "^gitdir: ")
    if(line)
      string(REGEX REPLACE "^gitdir: *" "" dir "${line}")
      get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR ${source_dir})
      set(${out} ${dir} PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Branches live in the repository's common directory, which a worktree names in "commondir".
function(common_dir_of git_dir out)
  set(${out} ${git_dir} PARENT_SCOPE)
  if(EXISTS ${git_dir}/commondir)
    file(STRINGS ${git_dir}/commondir common LIMIT_COUNT 1)
    get_filename_component(common "${common}" ABSOLUTE BASE_DIR ${git_dir})
    set(${out} ${common} PARENT_SCOPE)
  endif()
endfunction()

# A ref is a file of its own until `git pack-refs` moves it into packed-refs.
function(resolve_ref git_dir ref out)
  common_dir_of(${git_dir} common)
  set(${out} "" PARENT_SCOPE)
  foreach(dir ${git_dir} ${common})
    if(EXISTS ${dir}/${ref} AND NOT IS_DIRECTORY ${dir}/${ref})
      file(STRINGS ${dir}/${ref} hash LIMIT_COUNT 1)
      set(${out} "${hash}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(EXISTS ${common}/packed-refs)
    file(STRINGS ${common}/packed-refs lines REGEX "^[0-9a-f]+ ")
    foreach(line ${lines})
      if(line MATCHES "^([0-9a-f]+) (.+)$" AND CMAKE_MATCH_2 STREQUAL ref)
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endif()
endfunction()

function(commit_from_git_files source_dir out)
  set(${out} "" PARENT_SCOPE)
  git_dir_of(${source_dir} git_dir)
  if(git_dir STREQUAL "" OR NOT EXISTS ${git_dir}/HEAD)
    return()
  endif()
  file(STRINGS ${git_dir}/HEAD head LIMIT_COUNT 1)
  if(head MATCHES "^ref: *(.+)$")
    resolve_ref(${git_dir} ${CMAKE_MATCH_1} hash)
  else()
    set(hash "${head}")  # a detached HEAD holds the commit itself
  endif()
  string(LENGTH "${hash}" length)
  if(hash MATCHES "^[0-9a-f]+$" AND (length EQUAL 40 OR length EQUAL 64))  # SHA-1 or SHA-256
    string(SUBSTRING "${hash}" 0 12 short)
    set(${out} ${short} PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND git describe --always --dirty --abbrev=12
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE LATCHWORK_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR LATCHWORK_COMMIT STREQUAL "")
  commit_from_git_files(${SOURCE_DIR} LATCHWORK_COMMIT)
endif()
if(LATCHWORK_COMMIT STREQUAL "")
  set(LATCHWORK_COMMIT "unknown")
endif()
configure_file(${TEMPLATE} ${OUT} @ONLY)
