# The intro's own source files (src/driver, src/sound, src/vga), made at build time into `out`: a
# C++ table (.cpp, embed_sources.cmake) or the page's script (.js, embed_sources_js.py). Only the
# .cpp files: a call in a header passes on the line of its caller, so no place names a header.
# The file is remade when one of them changes; a file added or removed is seen at the next
# configure.
function(latchwork_embed_intro_sources out)
  set(files)
  foreach(folder driver sound vga)
    file(GLOB found RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(inputs)
  foreach(file ${files})
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  if(out MATCHES "\\.js$")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(script ${PROJECT_SOURCE_DIR}/cmake/embed_sources_js.py)
    set(command ${Python3_EXECUTABLE} ${script} ${PROJECT_SOURCE_DIR} ${out} ${files})
  else()
    set(script ${PROJECT_SOURCE_DIR}/cmake/embed_sources.cmake)
    string(REPLACE ";" "|" listed "${files}")
    set(command ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DFILES=${listed} -DOUT=${out}
      -P ${script})
  endif()
  add_custom_command(OUTPUT ${out} COMMAND ${command} DEPENDS ${inputs} ${script} VERBATIM)
endfunction()
