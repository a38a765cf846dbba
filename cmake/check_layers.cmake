# Holds the layers to their order, as the build enforces it: for each layer, a unit that includes
# one of the layer's own headers compiles with the layer's include path, and the same unit with a
# header of the layer above added fails, because that header is not to be found. No source
# reaches another folder by a relative path ("../"), which would go round the include path.
#
#   cmake -DCOMPILER=c++ -DPROBES=FILE -DSOURCE_DIR=DIR -DWORK=DIR -P check_layers.cmake
#
# PROBES holds a line a layer: its own header, the header above, its include directories (;),
# separated by tabs.
file(STRINGS ${PROBES} probes)
set(failures "")
foreach(probe IN LISTS probes)
  string(REPLACE "\t" ";" fields "${probe}")
  list(GET fields 0 own)
  list(GET fields 1 above)
  list(SUBLIST fields 2 -1 dirs)
  set(flags -std=c++20 -fsyntax-only)
  foreach(dir IN LISTS dirs)
    list(APPEND flags -I${dir})
  endforeach()
  string(MAKE_C_IDENTIFIER "${own}" name)
  set(alone ${WORK}/${name}_alone.cpp)
  set(planted ${WORK}/${name}_planted.cpp)
  file(WRITE ${alone} "#include \"${own}\"\n")
  file(WRITE ${planted} "#include \"${own}\"\n#include \"${above}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${alone} RESULT_VARIABLE alone_result
    ERROR_VARIABLE alone_errors)
  execute_process(COMMAND ${COMPILER} ${flags} ${planted} RESULT_VARIABLE planted_result
    ERROR_VARIABLE planted_errors)
  if(NOT alone_result EQUAL 0)
    string(APPEND failures "${own} does not compile on its own layer's path:\n${alone_errors}\n")
  elseif(planted_result EQUAL 0)
    string(APPEND failures "${own}'s layer can include ${above}, a header of a layer above it\n")
  elseif(NOT planted_errors MATCHES "${above}: No such file or directory")
    string(APPEND failures "${own} with ${above} failed for another reason:\n${planted_errors}\n")
  else()
    message(STATUS "${own}: ${above} is out of reach, as it should be")
  endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/fuzz/*.cpp
  ${SOURCE_DIR}/tools/*.cpp)
foreach(source IN LISTS sources)
  if(source MATCHES "/node_modules/")
    continue()
  endif()
  file(STRINGS ${source} relative REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\./")
  if(relative)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    string(APPEND failures "${shown} includes by a relative path: ${relative}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
