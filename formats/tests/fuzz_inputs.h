#pragma once
// Damaged copies of real fixtures: every reader must take them without a sanitizer report.

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace tarvelo::formats::testing {

// Calls `use` with up to `truncations` prefixes spread over the input's length, then with
// `flips` copies that each have a few bytes replaced at random (fixed seed, so failures repeat).
inline void for_each_damaged_copy(const std::string& input, std::size_t truncations, std::size_t flips,
                                  const std::function<void(const std::string&)>& use) {
  const std::size_t n = input.size();
  const std::size_t step = n / truncations + 1;
  for (std::size_t len = 0; len <= n; len += step) use(input.substr(0, len));
  std::mt19937 rng(0x7a12u);
  static const char interesting[] = {'(', ')', '"', ' ', '\0', '\xff', '\xfe', '*', 'e', '.', ':', '\\'};
  for (std::size_t i = 0; i < flips && n > 0; ++i) {
    std::string copy = input;
    int count = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < count; ++k) {
      std::size_t at = rng() % n;
      copy[at] = (rng() % 2) ? interesting[rng() % sizeof(interesting)] : static_cast<char>(rng() & 0xFF);
    }
    use(copy);
  }
}

}  // namespace tarvelo::formats::testing
