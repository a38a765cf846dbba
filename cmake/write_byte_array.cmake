# Run with cmake -P at build time: writes OUT, a C++ source that defines SYMBOL_bytes and
# SYMBOL_size for each SYMBOL=FILE pair in PAIRS (separated by "|"), the same bytes and names
# an assembler .incbin gives the native build.
string(REPLACE "|" ";" pairs "${PAIRS}")
set(text "// Written by cmake/write_byte_array.cmake from the committed blocks; do not edit.\n")
string(APPEND text "#include <cstdint>\n\n")
foreach(pair ${pairs})
  string(REGEX MATCH "^([A-Za-z0-9_]+)=(.+)$" matched "${pair}")
  set(symbol ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line keeps the source readable to a compiler that reports line numbers.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern \"C\" alignas(16) const std::uint8_t ${symbol}_bytes[] = {\n"
    "${bytes}\n};\n"
    "extern \"C\" const std::uint64_t ${symbol}_size = ${size};\n\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
