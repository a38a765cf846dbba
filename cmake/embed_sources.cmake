# Puts the intro's own source files into the program as a C++ table, for the beam view to quote
# the lines its marks came from (the page's script has its own, embed_sources_js.py). Run at build
# time (cmake -P) with
#   SOURCE_DIR  the top of the tree
#   FILES       the files, from the top of the tree, between bars (src/vga/unchained.cpp|...)
#   OUT         the .cpp file to write
# The file is written only when its text changes, so that an edit of a comment rebuilds one file.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" FILES "${FILES}")

set(text "// Made at build time by cmake/embed_sources.cmake from the intro's sources; edit those.\n")
string(APPEND text "#include \"host/core/beam_view/intro_sources.h\"\n\n#include <array>\n\n")
string(APPEND text "namespace host {\n\nnamespace {\n\nstruct SourceFile {\n")
string(APPEND text "  std::string_view path;\n  std::string_view text;\n};\n\n")
list(LENGTH FILES count)
string(APPEND text "constexpr std::array<SourceFile, ${count}> kFiles{{\n")
foreach(file ${FILES})
  file(READ ${SOURCE_DIR}/${file} body)
  string(APPEND text "    {\"${file}\", R\"latchwork_source(${body})latchwork_source\"},\n")
endforeach()
string(APPEND text "}};\n\n}  // namespace\n\n")
string(APPEND text "std::string_view IntroSourceText(std::string_view path) {\n")
string(APPEND text "  for (const SourceFile& f : kFiles) {\n")
string(APPEND text "    if (f.path == path) return f.text;\n  }\n  return {};\n}\n\n")
string(APPEND text "}  // namespace host\n")

set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
