# A layer is a static library built from every source file in its folder (and sub-folders given).
# The web build has no assembler for the .S files that embed committed blocks; each becomes a
# generated C++ source of the same bytes under the same names (cmake/embed_bytes.cmake).
#
# A layer sees on its include path only its own headers and those of the layers it links, so that
# an #include of a layer above it does not compile: its folder is staged under the build tree (a
# link to the source folder, at its path under src/), and that stage is the one include directory
# it offers. src/ itself is on nobody's path.
include(${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)

# Stages `folder` (a path under src/, such as pc or host/core) as the public headers of `target`;
# with ENTRIES, only those names inside it (the rest of the folder belongs to other targets).
function(latchwork_stage_headers target folder)
  cmake_parse_arguments(S "" "" "ENTRIES" ${ARGN})
  set(stage ${CMAKE_BINARY_DIR}/layers/${target})
  if(S_ENTRIES)
    file(MAKE_DIRECTORY ${stage}/${folder})
    foreach(entry ${S_ENTRIES})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${entry} ${stage}/${folder}/${entry}
        SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${stage}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${stage}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${stage})
  # A header's places are named by its file in the tree, not by the stage it was found through.
  target_compile_options(${target} PUBLIC -fmacro-prefix-map=${stage}/=src/)
endfunction()

function(latchwork_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  set(embedded)
  foreach(dir ${CMAKE_CURRENT_SOURCE_DIR} ${L_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB found_asm CONFIGURE_DEPENDS ${dir}/*.S)
    list(APPEND srcs ${found})
    if(EMSCRIPTEN)
      list(APPEND embedded ${found_asm})
    else()
      list(APPEND srcs ${found_asm})
    endif()
  endforeach()
  add_library(${name} STATIC ${srcs})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  latchwork_stage_headers(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  foreach(asm ${embedded})
    get_filename_component(dir ${asm} DIRECTORY)
    latchwork_embed_like(${name} ${asm} ${dir}/data)
  endforeach()
endfunction()
