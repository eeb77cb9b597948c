#pragma once
// A named value of an engine's or aux library's parameter block, as the unit settings carry it.

#include <string>

namespace tarvelo::trainplugin {

struct LibraryParameter {
  std::u16string name;
  float value = 0;
  std::u16string text;
  bool operator==(const LibraryParameter&) const = default;
};

}  // namespace tarvelo::trainplugin
