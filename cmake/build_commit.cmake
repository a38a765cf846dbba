# Run at every build: writes the commit the sources are at into OUT, touching it only when it
# changes, so that `latchwork --version` names the build's own commit and nothing else rebuilds.
# A tree without git (a tarball) says "unknown".
execute_process(COMMAND git describe --always --dirty --abbrev=12
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE LATCHWORK_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR LATCHWORK_COMMIT STREQUAL "")
  set(LATCHWORK_COMMIT "unknown")
endif()
configure_file(${TEMPLATE} ${OUT} @ONLY)
