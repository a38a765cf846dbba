// The routine the window's overlay names for the beam's line: that of the nearest mark a line of
// the intro made, interrupts and the machine's own accesses left out.
#include "host/core/beam_view/beam_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::BeamMark;

host::CodePlace PlaceIn(const std::string& routine) {
  host::CodePlace place;
  place.file = "src/vga/unchained.cpp";
  place.line = 1;
  place.chain = {{"Main", "src/driver/intro.cpp", 1}, {routine, "src/vga/unchained.cpp", 1}};
  return place;
}

BeamMark MarkAt(int line, int place, BeamMark::Kind kind = BeamMark::Kind::kWrite) {
  BeamMark mark;
  mark.kind = kind;
  mark.at.line = mark.last_at.line = line;
  mark.place = place;
  return mark;
}

TEST(BeamRoutines, TheNearestMarkOfALineOfTheIntroNamesTheRoutine) {
  host::FrameView view;
  view.places = {PlaceIn("SetDisplayStart"), PlaceIn("WaitBlank"), PlaceIn("PlayNextRow")};
  view.marks = {MarkAt(0, 0),
                MarkAt(100, 1),
                MarkAt(100, 2),
                MarkAt(200, host::CodePlaces::kNone),  // the machine's own code
                MarkAt(300, 0, BeamMark::Kind::kInterrupt),
                MarkAt(414, 2)};
  const host::BeamRoutines routines(view);
  const struct {
    int line;
    const char* routine;
  } cases[] = {{0, "SetDisplayStart"}, {49, "SetDisplayStart"}, {50, "SetDisplayStart"},
               {51, "WaitBlank"},      {100, "WaitBlank"},      {200, "WaitBlank"},
               {300, "PlayNextRow"},   {448, "PlayNextRow"}};
  for (const auto& c : cases) EXPECT_EQ(routines.Near(c.line), c.routine) << "line " << c.line;
}

TEST(BeamRoutines, AFrameWithoutALineOfTheIntroNamesNone) {
  host::FrameView view;
  view.marks = {MarkAt(10, host::CodePlaces::kNone)};
  EXPECT_EQ(host::BeamRoutines(view).Near(10), "");
  EXPECT_EQ(host::BeamRoutines().Near(10), "");
}

}  // namespace
