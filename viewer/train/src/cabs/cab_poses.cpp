// The frame's part poses of a cab: switches at the frame of their position, gauges at their
// value, state lamps, light sources, doors and windows, and the cab signal's lamps.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

renderer::PartOverride pose(std::int32_t node, float frame) {
  renderer::PartOverride o;
  o.part = node;
  o.frame = frame;
  return o;
}

renderer::PartOverride hide(std::int32_t node) {
  renderer::PartOverride o;
  o.part = node;
  o.hidden = true;
  return o;
}

renderer::PartOverride show(std::int32_t node) {
  renderer::PartOverride o;
  o.part = node;
  o.shown = true;
  return o;
}

// The node shrinks to a point.
renderer::PartOverride collapse(std::int32_t node) {
  renderer::PartOverride o;
  o.part = node;
  o.matrix = glm::mat4(0.0f);
  // With w kept at 1 each vertex lands on one finite point; an all-zero matrix would give w = 0.
  o.matrix[3][3] = 1.0f;
  return o;
}

// Null for a negative or too large index, so callers treat an id without a record like missing
// readings.
template <typename T>
const T* at(const std::vector<T>& list, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < list.size()
             ? &list[static_cast<std::size_t>(index)]
             : nullptr;
}

template <typename T>
const T* at(std::span<const T> list, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < list.size()
             ? &list[static_cast<std::size_t>(index)]
             : nullptr;
}

// The clamp holds the result at `value` once the fraction passes 1 instead of running beyond it: 2
// to 3 at 0.25 gives 2.25, at 1.5 gives 3.
float blended(float previous, float value, float fraction) {
  return previous + (value - previous) * std::clamp(fraction, 0.0f, 1.0f);
}

}  // namespace

// Appends to `parts` without clearing it. Parts at rest or without a node may get no entry, and
// missing readings fall back to initial states.
void CabView::animate_parts(const CabReadings* readings, std::vector<renderer::PartOverride>& parts,
                            std::int32_t signal_state, const DllBlend* blend) {
  if (!bound) return;
  // Reset each time, since control_at_ray reads these frames to test switches where they are
  // drawn; -1 means not posed by frame.
  switch_frames.assign(interior.switches.size(), -1.0f);

  for (std::size_t i = 0; i < switch_parts.size() && i < interior.switches.size(); ++i) {
    const std::int32_t k = switch_parts[i].part;
    if (k < 0) continue;
    const formats::InteriorDetails::Switch& s = interior.switches[i];
    const bool key = (s.flags & formats::esd_flag_key) != 0;
    float value = key ? 0.0f : float(s.initial_state);
    std::int32_t state = key ? 0 : s.initial_state;
    const std::int32_t link = i < switch_links.size() ? switch_links[i] : s.id;
    if (const CabReadings::Control* record = readings ? at(readings->controls, link) : nullptr) {
      value = record->position;
      state = record->settled;
      // The control being dragged shows its current value at once; blending would make it trail
      // behind the hand.
      if (blend && (!blend->dragging || blend->dragged != link))
        if (const float* previous = at(blend->switch_values, link);
            previous && std::abs(*previous - value) <= 1.001f)
          value = blended(*previous, value, blend->fraction);
    }
    if (key) {
      // State 0 is the key taken out. Its switch_frames entry stays -1, so picking uses its rest
      // place.
      if (state == 0) {
        parts.push_back(collapse(k));
        continue;
      }
      // With the key in, states count from 1, so state 1 is frame 0. A blend from 0 to 1 can still
      // be at 0.5 here, which the max keeps from going negative.
      value = std::max(0.0f, value - 1.0f);
    }
    const float frames = switch_parts[i].frames;
    // At least 1, so a switch with a single state does not divide by zero. With 5 states and 20
    // frames, value 3 gives 20 * 3 / 4 = 15.
    const float steps = float(std::max(1, s.state_count - 1));
    const float frame = frames > 0 ? frames * std::clamp(value / steps, 0.0f, 1.0f) : 0.0f;
    parts.push_back(pose(k, frame));
    if (frames > 0) switch_frames[i] = frame;
  }

  for (std::size_t j = 0; j < display_parts.size() && j < interior.displays.size(); ++j) {
    const formats::InteriorDetails::Display& d = interior.displays[j];
    float value = 0;
    std::int32_t state = d.initial_state;
    if (const CabReadings::Display* record = readings ? at(readings->displays, d.id) : nullptr) {
      value = record->value;
      state = record->state;
      // Kind 1 is the one posed by its value; the other kinds use the state, which has no
      // in-between.
      if (d.kind == 1 && blend)
        if (const float* previous = at(blend->display_values, d.id))
          value = blended(*previous, value, blend->fraction);
    }
    const float half_period = d.display_fade[1];
    // advance_display_blink runs the timer through two half-periods, and the second is dark: with
    // 0.5, a timer at 0.3 shows the display and at 0.7 hides it.
    const bool blink_hidden = half_period > 0 && j < display_blink.size() && half_period < display_blink[j];
    if (d.kind == 2 && j < display_state_nodes.size()) {
      const bool sequence = (d.flags & formats::esd_flag_display_sequence) != 0;
      const std::vector<std::int32_t>& nodes = display_state_nodes[j];
      for (std::size_t q = 0; q < nodes.size(); ++q) {
        if (nodes[q] < 0) continue;
        // In a sequence the state is a one-based choice, so 3 shows node 2 alone. Otherwise it is
        // a bit mask, and 5 shows nodes 0 and 2. The limit of 32 keeps the shift within the word.
        const bool on = sequence ? state == std::int32_t(q) + 1
                                 : q < 32 && (static_cast<std::uint32_t>(state) >> q & 1u) != 0;
        if (!on || blink_hidden) parts.push_back(hide(nodes[q]));
      }
    }
    const std::int32_t k = display_parts[j].part;
    if (k < 0) continue;
    const float frames = display_parts[j].frames;
    if (d.kind == 1) {
      const float low = d.value_range[0], high = d.value_range[1];
      // Equal ends would divide by zero. A reversed range works: from 10 down to 0, a value of 2.5
      // gives 0.75 of the frames.
      const float frame = high == low ? 0.0f : frames * std::clamp((value - low) / (high - low), 0.0f, 1.0f);
      parts.push_back(pose(k, frame));
    } else if (d.kind == 0) {
      const std::int32_t shown_state = blink_hidden ? 0 : state;
      // An animated part switches between its first and last frame; one without animation is
      // collapsed while off and left alone while on.
      if (frames > 0)
        parts.push_back(pose(k, shown_state != 0 ? frames : 0.0f));
      else if (shown_state == 0)
        parts.push_back(collapse(k));
    }
  }

  for (std::size_t q = 0; q < light_parts.size() && q < interior.light_sources.size(); ++q) {
    const std::int32_t k = light_parts[q];
    if (k < 0) continue;
    const std::uint32_t* state = readings ? at(readings->interior_lights, std::int64_t(q)) : nullptr;
    const bool on = state && *state != 0;
    const bool source_visible =
        core::to_lower_ascii(interior.light_sources[q].flags).find("source_visible") != std::string::npos;
    // The flag decides which state needs an override: a flagged source is forced visible while on,
    // another is hidden while off. Without a reading the light counts as off.
    if (source_visible && on) parts.push_back(show(k));
    if (!source_visible && !on) parts.push_back(hide(k));
  }

  for (const std::vector<DoorState>* list : {&doors, &windows})
    for (const DoorState& door : *list)
      if (door.part >= 0 && door.frames > 0) parts.push_back(pose(door.part, door.frames * door.position));

  if (!interior.signal_aspects.empty() && !signal_light_parts.empty()) {
    std::int32_t code = 1;
    std::int64_t aspect = signal_state;
    if (readings) {
      code = readings->signal_valid ? readings->signal_word : 1;
      aspect = readings->signal_aspect;
      // Negative words other than -1 carry the aspect in their low 12 bits: -4093 gives 3.
      if (code < 0 && code != -1) aspect = code & 0xFFF;
    }
    // An aspect outside the table uses entry 0, which exists because the table was checked for
    // being empty above.
    const std::vector<std::uint32_t>& lamps =
        aspect >= 0 && std::uint64_t(aspect) < interior.signal_aspects.size()
            ? interior.signal_aspects[std::size_t(aspect)]
            : interior.signal_aspects[0];
    for (std::size_t q = 0; q < signal_light_parts.size(); ++q) {
      if (signal_light_parts[q] < 0) continue;
      const bool lit = std::find(lamps.begin(), lamps.end(), std::uint32_t(q)) != lamps.end();
      // Code 0 hides every lamp and -1 hides none; with any other code the lamps missing from the
      // aspect's list are hidden.
      if (code == 0 || (code != -1 && !lit)) parts.push_back(hide(signal_light_parts[q]));
    }
  }
}

}  // namespace tarvelo::viewer
