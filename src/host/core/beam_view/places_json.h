// A frame's places for its page: the files, the routines and the places its marks name, and the
// few lines of the intro's source around each place's line, so that the page can show them and
// still load nothing.
#pragma once

#include <string>
#include <vector>

#include "host/core/code_places.h"

namespace host {

// How many lines of source a page carries before and after each place's own.
inline constexpr int kQuotedLinesAround = 3;

// `,"files":[...],"routines":[...],"places":[...]`, to go into the page's data:
//   files:    {"path": "src/vga/unchained.cpp", "lines": {"77": "text of line 77", ...}}
//   routines: [name, file, line where it is defined]
//   places:   [file, line, [routine, ...]], the routines outermost first; file -1 for none
std::string PlacesJson(const std::vector<CodePlace>& places);

}  // namespace host
