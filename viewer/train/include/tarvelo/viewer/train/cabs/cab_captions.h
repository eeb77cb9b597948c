#pragma once
// The captions of a 3D cab as the frame's world labels: its switches (hint, else name, with their
// keys) and displays (hint) that CabCaption keeps, in interior order, switches first; the
// highlighted one in a colour of its own and, for a switch the DLL drives, followed by its state.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/viewer/train/cabs/cab_caption.h"

namespace tarvelo::viewer {

class CabView;
struct CabReadings;
struct WorldLabel;

inline constexpr std::uint8_t kCaptionDisplay = 0;
inline constexpr std::uint8_t kCaptionSwitch = 1;
// Colours as 0xAARRGGBB.
inline constexpr std::uint32_t kSwitchCaptionColour = 0xD0A0F0FFu;
inline constexpr std::uint32_t kDisplayCaptionColour = 0xB0F0E0B0u;
inline constexpr std::uint32_t kHighlightCaptionColour = 0xFF40FFFFu;
// A caption's label key is its kind's tag times 2^32, XOR the control's index.
inline constexpr std::uint64_t kSwitchCaptionTag = 0xCAB01;
inline constexpr std::uint64_t kDisplayCaptionTag = 0xCAB00;

// A world label's packed colour (red lowest) from 0xAARRGGBB.
std::uint32_t world_label_colour(std::uint32_t argb);

// Appends the cab's captions to `out`. `context.captions` is used for the candidates kept and
// left null; `dll` are the readings of the viewed car's DLL, or null.
void cab_caption_labels(CabCaption::Context& context, const CabView& cab, const CabReadings* dll,
                        std::vector<WorldLabel>& out);

// What a highlighted switch's caption adds for the state the DLL gives it.
std::string switch_state_text(const formats::InteriorDetails::Switch& item, std::int32_t state);

}  // namespace tarvelo::viewer
