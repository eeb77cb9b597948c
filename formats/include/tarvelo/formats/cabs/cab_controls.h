#pragma once
// Cab displays (arrows, displays, screens), the controls drawn on screens, and the copying of
// controls between screens.

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

InteriorDetails::Display parse_esd_display(const TextBlock& block);
InteriorDetails::Screen parse_esd_screen(const TextBlock& block);
InteriorDetails::Control parse_interior_control(const TextBlock& block);

// Copies between screens can chain (a screen copies one that copied another), which would let a
// small file double the controls again and again. A copy is skipped whole when afterwards all
// screens together would hold more than max_screen_controls controls, or when the copies made
// so far would hold more than max_screen_copy_bytes (texture names, frames, alphabets) in all.
inline constexpr std::size_t max_screen_controls = 16384;
inline constexpr std::size_t max_screen_copy_bytes = std::size_t{64} << 20;

// Applies every screen's copy requests, in display order, to the whole list. Returns the number
// of copies skipped because of the limits above.
std::size_t apply_screen_copies(std::vector<InteriorDetails::Display>& displays);

// "center" 1, "right" 2, "justified" 3, "bottom" 4, "top" 5, any other word 0; case ignored.
std::int16_t parse_esd_alignment(std::string_view word);

// Lenient UTF-8 decoding: a sequence too short for its lead byte, and any stray byte, is a code
// point of the byte's own value; continuation bits are not checked.
std::u32string utf8_to_code_points(std::string_view text);

}  // namespace tarvelo::formats
