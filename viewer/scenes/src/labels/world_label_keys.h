#pragma once
// The occlusion identities of many labels at once.

#include <cstddef>
#include <cstdint>

#include "tarvelo/viewer/scenes/labels/world_labels.h"

namespace tarvelo::viewer {

// keys[i] = label_key(*labels[i]); several labels are hashed side by side, since each one's hash
// is a chain of dependent multiplications.
void label_keys(const WorldLabel* const* labels, size_t count, std::uint64_t* keys);

}  // namespace tarvelo::viewer
