#pragma once

#include <array>

namespace marbletray::RtfCodePages {

/// Upper halves (bytes 0x80–0xFF) of the two single-byte code pages the codec reads with
/// its own tables; the lower half is ASCII. Bytes without a character give U+FFFD.
const std::array<char16_t, 128>& windows1252();
const std::array<char16_t, 128>& macRoman();

} // namespace marbletray::RtfCodePages
