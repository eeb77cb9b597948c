#pragma once
// Shared steps of the sound definition reader: look-ups in the block tree, numbers, and the
// collector of unknown keywords.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tarvelo/formats/sound/sound_script.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats::sound {

// The first block of that name among b's descendants, each child before its own descendants.
const TextBlock* first_inside(const TextBlock& b, std::string_view name);
// b itself when it has that name, else first_inside.
const TextBlock* at(const TextBlock& b, std::string_view name);

float real(const TextBlock& b, size_t index, float fallback);
int32_t integer(const TextBlock& b, size_t index, double fallback);
// First value as an unsigned integer; 0 when absent, not a number or negative.
uint32_t count_of(const TextBlock& b);
// min(count, values - 1) codes from value 1 on.
std::vector<uint32_t> code_list(const TextBlock& b);
std::string first_value(const TextBlock& b);

class Reader {
 public:
  explicit Reader(std::vector<std::string>& unknown) : unknown_(unknown) {}
  void unknown(std::string text);
  SoundTrigger trigger(const TextBlock& t);

 private:
  void actions(const TextBlock& b, std::vector<SoundAction>& out);
  std::vector<std::string>& unknown_;
  std::unordered_set<std::string> seen_;
};

}  // namespace tarvelo::formats::sound
