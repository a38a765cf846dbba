// The intro's own source files as text, put into the program when it is built
// (cmake/embed_sources.cmake), so that a beam view's page can quote the lines its marks came from
// and still load nothing. Natively the text is a table compiled in; in the page it comes from
// the page's script, which holds it once for both of its WebAssembly files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// The whole text of the file at `path`, as the program's places name it
// ("src/vga/unchained.cpp"); empty for a file the build did not take in.
std::string_view IntroSourceText(std::string_view path);

// Line `number` of that file, counted from 1, without its line end; none past its end.
std::optional<std::string_view> IntroSourceLine(std::string_view path, std::uint32_t number);

}  // namespace host
