// The intro's scenes by name, in the order they run. The main sequence marks each as it begins,
// so that whoever watches the machine can tell where a run is; the first is what runs before
// any mark: the machine's start, the program's loading and its initialisation.
#pragma once

#include <array>
#include <string_view>

namespace driver {

inline constexpr std::string_view kBootScene = "boot";
inline constexpr std::string_view kRotozoomScene = "rotozoom";
inline constexpr std::string_view kPlasmaScene = "plasma";
inline constexpr std::string_view kLensScene = "lens";
inline constexpr std::string_view kScrollerScene = "scroller";
inline constexpr std::string_view kEndScene = "end";

inline constexpr std::array kSceneNames = {kBootScene, kRotozoomScene, kPlasmaScene,
                                           kLensScene, kScrollerScene, kEndScene};

}  // namespace driver
