# The web build cannot take the assembler files that embed the committed blocks natively, so it
# reads the same .S file's block list and writes a C++ source of byte arrays at build time.
# latchwork_embed_like(TARGET ASM_FILE DATA_DIR) adds that source to TARGET: every
# `BLOCK(Name, "File.bin")` line in ASM_FILE becomes Name_bytes/Name_size, and a lone label
# followed by `.incbin "File.bin"` becomes label_bytes/label_size.
function(latchwork_embed_like target asm data_dir)
  file(READ ${asm} source)
  string(REGEX MATCHALL "BLOCK\\([A-Za-z0-9_]+, *\"[^\"]+\"\\)" blocks "${source}")
  set(pairs)
  set(files)
  foreach(block ${blocks})
    string(REGEX MATCH "BLOCK\\(([A-Za-z0-9_]+), *\"([^\"]+)\"\\)" m "${block}")
    list(APPEND pairs "${CMAKE_MATCH_1}=${data_dir}/${CMAKE_MATCH_2}")
    list(APPEND files ${data_dir}/${CMAKE_MATCH_2})
  endforeach()
  if(NOT pairs)
    string(REGEX MATCH "([A-Za-z0-9_]+)_bytes:[ \t\r\n]+\\.incbin \"([^\"]+)\"" m "${source}")
    if(NOT m)
      message(FATAL_ERROR "${asm}: no block to embed found")
    endif()
    list(APPEND pairs "${CMAKE_MATCH_1}=${data_dir}/${CMAKE_MATCH_2}")
    list(APPEND files ${data_dir}/${CMAKE_MATCH_2})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${asm})
  get_filename_component(stem ${asm} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_bytes.cpp)
  string(REPLACE ";" "|" joined "${pairs}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPAIRS=${joined}"
      -P ${PROJECT_SOURCE_DIR}/cmake/write_byte_array.cmake
    DEPENDS ${files} ${asm} ${PROJECT_SOURCE_DIR}/cmake/write_byte_array.cmake
    COMMENT "Embedding the blocks of ${stem}.S as byte arrays" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
