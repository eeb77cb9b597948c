#pragma once
// The compiled-in English-to-Russian pairs of the interface.

#include <cstddef>

namespace tarvelo::viewer {

struct TextPair {
  const char* english;
  const char* russian;
};

inline constexpr std::size_t text_pair_count = 1343;
extern const TextPair text_pairs[text_pair_count];

}  // namespace tarvelo::viewer
