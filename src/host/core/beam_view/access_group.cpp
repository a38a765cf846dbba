#include "host/core/beam_view/access_group.h"

namespace host {

namespace {

constexpr std::array<AccessGroupName, kAccessGroups> kNames{{
    {"crtc", "CRTC"},
    {"seq", "Sequencer"},
    {"gc", "Graphics controller"},
    {"attr", "Attribute controller"},
    {"dac", "DAC"},
    {"status", "Input status reads"},
    {"gf1-voice", "GF1 voices"},
    {"gf1-global", "GF1 global registers"},
    {"pit", "PIT"},
    {"pic", "PIC"},
    {"keyboard", "Keyboard"},
    {"irq", "Interrupts taken"},
    {"other", "Other ports"},
}};

}  // namespace

const AccessGroupName& NameOf(AccessGroup group) {
  return kNames[static_cast<std::size_t>(group)];
}

}  // namespace host
