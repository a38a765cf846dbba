// Base64 (RFC 4648), for pictures carried inside a page as data URLs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

std::string Base64(std::span<const std::uint8_t> bytes);

}  // namespace host
