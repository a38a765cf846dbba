// One displayed frame as the beam saw it: its picture, its raster, the registers at its start and
// its end, and a mark for every port access and interrupt, placed where the beam was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/beam_view/access_group.h"
#include "host/core/code_places.h"
#include "pc/clock.h"
#include "pc/vga/beam_history.h"
#include "pc/vga/beam_timing.h"
#include "pc/vga/vga_state.h"

namespace host {

struct BeamMark {
  enum class Kind : std::uint8_t { kRead, kWrite, kInterrupt };

  AccessGroup group = AccessGroup::kOther;
  Kind kind = Kind::kRead;
  int width = 8;
  std::uint16_t port = 0;
  std::uint16_t value = 0;  // the vector of an interrupt
  // A run of identical reads is one mark, from the first read to the last.
  std::uint64_t count = 1;
  pc::Nanos time = 0;
  pc::Nanos last_time = 0;
  pc::BeamPosition at;
  pc::BeamPosition last_at;
  std::string text;
  std::string last_text;  // the last read of a run, when it says something else than the first
  // Where in the intro's source the access was made (for an interrupt: what it interrupted), as
  // a number among the frame's places; CodePlaces::kNone where no line of the intro made it.
  int place = CodePlaces::kNone;
};

struct FrameView {
  std::uint64_t number = 0;
  pc::Nanos begin = 0;
  pc::Nanos end = 0;                   // where the next frame begins
  std::optional<pc::Nanos> run_ended;  // the run stopped before the frame was over
  pc::BeamTiming timing;               // the raster as the frame began
  pc::VgaState start;
  pc::VgaState finish;
  // The picture as displayed: width x height pixels of R, G, B; empty if the run ended first.
  int width = 0;
  int height = 0;
  bool graphics = false;
  std::vector<std::uint8_t> rgb;
  std::vector<BeamMark> marks;
  std::vector<CodePlace> places;  // those the marks name, in the order they first came
  std::string scene;  // the intro's scene, as the program marked it; empty where none is known
};

}  // namespace host
