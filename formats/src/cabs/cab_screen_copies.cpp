// Copying controls between screens, after all displays are read.
#include "tarvelo/formats/cabs/cab_controls.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <deque>

namespace tarvelo::formats {
namespace {

using Control = InteriorDetails::Control;
using Display = InteriorDetails::Display;

// What a copy of the control costs beyond its own record.
std::size_t owned_bytes(const Control& c) {
  std::size_t n = sizeof(Control) + c.hint.size() + c.alphabet.size() * sizeof(char32_t) +
                  c.frames.size() * sizeof(InteriorDetails::AnimationFrame) +
                  c.time_scales.size() * sizeof(float);
  for (const std::string& t : c.textures) n += sizeof(std::string) + t.size();
  return n;
}

// An index into the same screen, moved by the shift; negative indices mean none and stay.
std::int32_t shifted(std::int32_t index, std::int64_t shift) {
  if (index < 0) return index;
  return saturate_to_i32(static_cast<double>(index + shift));
}

std::size_t find_source(const std::vector<Display>& displays, std::size_t target, std::int32_t id) {
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (i != target && displays[i].kind == 3 && displays[i].id == id) return i;
  return displays.size();
}

}  // namespace

std::size_t apply_screen_copies(std::vector<Display>& displays) {
  // Controls wait in a pool while screens hold their indices: a file may ask for many inserts at
  // the front of a long screen, and shifting indices costs far less than shifting controls.
  std::deque<Control> pool;
  std::vector<std::vector<std::uint32_t>> screens(displays.size());
  for (std::size_t d = 0; d < displays.size(); ++d) {
    for (Control& c : displays[d].screen.controls) {
      screens[d].push_back(static_cast<std::uint32_t>(pool.size()));
      pool.push_back(std::move(c));
    }
    displays[d].screen.controls.clear();
  }
  std::size_t copied_bytes = 0;
  std::size_t skipped = 0;
  for (std::size_t t = 0; t < displays.size(); ++t) {
    for (const InteriorDetails::ScreenCopy& copy : displays[t].screen.copies) {
      const std::size_t s = find_source(displays, t, copy.screen_id);
      if (s == displays.size()) continue;
      const std::vector<std::uint32_t>& from = screens[s];
      std::vector<std::uint32_t>& into = screens[t];
      const std::size_t n = from.size();
      const std::size_t start = std::min<std::size_t>(copy.start_from, n);
      const std::size_t count =
          copy.object_count != 0 && copy.object_count <= n - start ? copy.object_count : n - start;
      std::size_t bytes = 0;
      for (std::size_t i = start; i < start + count; ++i) bytes += owned_bytes(pool[from[i]]);
      if (count > 0 &&
          (pool.size() + count > max_screen_controls || copied_bytes + bytes > max_screen_copy_bytes)) {
        ++skipped;
        continue;
      }
      const std::size_t pos =
          copy.insert_before < 0 || static_cast<std::size_t>(copy.insert_before) > into.size()
              ? into.size()
              : static_cast<std::size_t>(copy.insert_before);
      const std::int64_t shift = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(start);
      std::vector<std::uint32_t> added;
      added.reserve(count);
      for (std::size_t i = start; i < start + count; ++i) {
        Control c = pool[from[i]];
        c.parent_sub = shifted(c.parent_sub, shift);
        c.link_to = shifted(c.link_to, shift);
        added.push_back(static_cast<std::uint32_t>(pool.size()));
        pool.push_back(std::move(c));
      }
      into.insert(into.begin() + static_cast<std::ptrdiff_t>(pos), added.begin(), added.end());
      copied_bytes += bytes;
      displays[t].subobject_count = saturate_to_i32(static_cast<double>(into.size()));
    }
  }
  for (std::size_t d = 0; d < displays.size(); ++d) {
    std::vector<Control>& controls = displays[d].screen.controls;
    controls.reserve(screens[d].size());
    for (std::uint32_t h : screens[d]) controls.push_back(std::move(pool[h]));
  }
  return skipped;
}

}  // namespace tarvelo::formats
