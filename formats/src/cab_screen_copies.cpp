// Copying controls between screens, after all displays are read.
#include "tarvelo/formats/cab_controls.h"

#include "tarvelo/formats/text_numbers.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

using Control = InteriorDetails::Control;
using Display = InteriorDetails::Display;

// What a copy of the control costs beyond its own record.
std::size_t owned_bytes(const Control& c) {
  // Counts the record plus its strings, frames and scales by size, not capacity, so it estimates
  // the memory used.
  std::size_t n = sizeof(Control) + c.hint.size() + c.alphabet.size() * sizeof(char32_t) +
                  c.frames.size() * sizeof(InteriorDetails::AnimationFrame) + c.time_scales.size() * sizeof(float);
  for (const std::string& t : c.textures) n += sizeof(std::string) + t.size();
  return n;
}

// An index into the same screen, moved by the shift; negative indices mean none and stay.
std::int32_t shifted(std::int32_t index, std::int64_t shift) {
  if (index < 0) return index;
  // The sum is taken in 64 bits and then clamped, so a large shift cannot wrap round.
  return saturate_to_i32(static_cast<double>(index + shift));
}

// Takes the first other display of kind 3 with the id. Leaving out the target means the source
// vector is never the one being inserted into.
const Display* find_source(const std::vector<Display>& displays, const Display& target, std::int32_t id) {
  for (const Display& d : displays)
    if (&d != &target && d.kind == 3 && d.id == id) return &d;
  return nullptr;
}

}  // namespace

// Returns how many copies the limits refused; a copy whose source is missing is passed over
// uncounted. Displays are handled in order, so a screen can pick up controls that an earlier one
// has just received.
std::size_t apply_screen_copies(std::vector<Display>& displays) {
  std::size_t total_controls = 0;
  for (const Display& d : displays) total_controls += d.screen.controls.size();
  std::size_t copied_bytes = 0;
  std::size_t skipped = 0;
  for (Display& target : displays) {
    std::vector<Control>& controls = target.screen.controls;
    for (const InteriorDetails::ScreenCopy& copy : target.screen.copies) {
      const Display* source = find_source(displays, target, copy.screen_id);
      if (!source) continue;
      const std::vector<Control>& from = source->screen.controls;
      const std::size_t n = from.size();
      // Clamping to n keeps n - start from underflowing; a start past the end copies nothing.
      const std::size_t start = std::min<std::size_t>(copy.start_from, n);
      // Zero, or more than remain, means the rest: with n 10, start 4 and object_count 8, six are
      // copied.
      const std::size_t count =
          copy.object_count != 0 && copy.object_count <= n - start ? copy.object_count : n - start;
      std::size_t bytes = 0;
      for (std::size_t i = start; i < start + count; ++i) bytes += owned_bytes(from[i]);
      // Checked before anything is copied, against totals for all displays together. A refused
      // copy does not stop later, smaller ones.
      if (count > 0 && (total_controls + count > max_screen_controls || copied_bytes + bytes > max_screen_copy_bytes)) {
        ++skipped;
        continue;
      }
      const std::size_t pos = copy.insert_before < 0 || static_cast<std::size_t>(copy.insert_before) > controls.size()
                                  ? controls.size()
                                  : static_cast<std::size_t>(copy.insert_before);
      // With start 2 and pos 5 the shift is 3: source control 4 lands at 7, and a copied link to 4
      // becomes 7.
      const std::int64_t shift = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(start);
      std::vector<Control> copies(from.begin() + static_cast<std::ptrdiff_t>(start),
                                  from.begin() + static_cast<std::ptrdiff_t>(start + count));
      for (Control& c : copies) {
        c.parent_sub = shifted(c.parent_sub, shift);
        c.link_to = shifted(c.link_to, shift);
      }
      controls.insert(controls.begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(copies.begin()),
                      std::make_move_iterator(copies.end()));
      total_controls += count;
      copied_bytes += bytes;
      // Replaces the count taken from the file, which no longer fits after an insert.
      target.subobject_count = saturate_to_i32(static_cast<double>(controls.size()));
    }
  }
  return skipped;
}

}  // namespace tarvelo::formats
