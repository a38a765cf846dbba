// What a port access touched, as the beam view colours it.
#pragma once

#include <array>
#include <cstdint>

namespace host {

enum class AccessGroup : std::uint8_t {
  kCrtc,
  kSequencer,
  kGraphics,
  kAttribute,
  kDac,
  kInputStatus,
  kGf1Voice,
  kGf1Global,
  kPit,
  kPic,
  kKeyboard,
  kInterrupt,  // not an access: a hardware interrupt taken
  kOther,
};
inline constexpr int kAccessGroups = static_cast<int>(AccessGroup::kOther) + 1;

struct AccessGroupName {
  const char* id;     // a short name for the page's script and style
  const char* label;  // what the legend says
};

const AccessGroupName& NameOf(AccessGroup group);

}  // namespace host
