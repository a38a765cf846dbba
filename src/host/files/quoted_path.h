// A path as a message shows it: between double quotes, with every byte that could break the
// message's one line (a line end, any control character) and the quote and backslash themselves
// written as C escapes, so that a name holding anything at all stays one line and reads back.
#pragma once

#include <string>
#include <string_view>

namespace host {

// "run.wav", "two\nlines.wav", "tab\there", "\x1b[31m".
std::string QuotedPath(std::string_view path);

}  // namespace host
