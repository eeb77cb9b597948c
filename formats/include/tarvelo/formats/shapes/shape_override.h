#pragma once
// Per-material light overrides of a shape: read, edited, written and applied to a loaded model.

#include <tarvelo/formats/shapes/shape_model.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct ShapeOverride {
  struct Entry {
    uint32_t prim_state = 0;
    std::string image;  // file name, lower-cased, no folders; empty matches any image
    int32_t light_material = 0;
    bool enabled = false;
    bool operator==(const Entry&) const = default;
  };

  // Sorted by prim_state, one per state, after set_entry; in file order as read.
  std::vector<Entry> entries;

  const Entry* find_entry(uint32_t prim_state) const;
  // Adds or changes the state's entry when enabled (keeping the list sorted), removes it otherwise.
  void set_entry(uint32_t prim_state, std::string_view image, int32_t light_material, bool enabled);
};

std::string write_shape_override(const ShapeOverride& override_list);
// Never fails: text that cannot be read gives an empty list.
ShapeOverride parse_prim_state_override(std::string_view text);
// Returns the light material of every primitive state before the entries were applied; points
// each matched state at a copy of its vertex state with the entry's light material.
std::vector<int32_t> apply_shape_override(ShapeModel& model, const ShapeOverride& override_list);

// The part after the last slash or backslash, ASCII letters lower-cased.
std::string lower_file_name(std::string_view path);

}  // namespace tarvelo::formats
