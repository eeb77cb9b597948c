/*
 * Turns the text labels of a cab's brake switches into numbers that can be looked up by switch
 * state. make_cab_brake_tables() finds up to three switches by the ids in the engine definition
 * and runs each label through a parser. Entries keep the order of the labels, so an unreadable
 * label gets a placeholder instead of being skipped. A switch the cab lacks leaves its table
 * empty.
 */
#include "tarvelo/trainplugin/settings/cab_brake_tables.h"

#include <charconv>
#include <string>

#include <tarvelo/core/utf8.h>
#include <tarvelo/formats/stock/engine_definition.h>

namespace tarvelo::trainplugin {
namespace {

const formats::InteriorDetails::Switch* switch_of(const formats::InteriorDetails& cab, std::int32_t id) {
  return id < 0 ? nullptr : cab.find_item(id);
}

// Every `from` (not empty) in text replaced by `to`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
    out.append(text.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  return out.append(text.substr(done));
}

struct Word {
  std::string_view text;
  std::int32_t position;
};

}  // namespace

// Tries Roman numerals against the whole label first, then word stems anywhere in it; -1 means
// neither fitted. Punctuation goes first: "[V.A]" becomes "va" and gives 4.
std::int32_t parse_crane_position(std::string_view label) {
  std::string kept;
  for (char c : label)
    if (c != ' ' && c != '"' && c != '.' && c != '[' && c != ']') kept += c;
  const std::string s = core::to_lower_utf8(kept);
  // Cab makers write the Roman V-a with a Cyrillic letter as often as with a Latin one.
  const std::string r = replace_all(replace_all(s, "\xD0\xB0", "a"), "\xD1\x8D", "e");  // а, э
  static constexpr Word kRoman[] = {{"i", 0},  {"ii", 1},  {"iii", 2}, {"iv", 3}, {"va", 4},
                                    {"ve", 4}, {"v-a", 4}, {"v-e", 4}, {"v", 5},  {"vi", 6}};
  for (const Word& w : kRoman)
    if (r == w.text) return w.position;
  // Searches s, not r: the Cyrillic letters replaced in r occur in these stems, which would then
  // no longer match.
  const auto has = [&](std::string_view word) {
    return s.size() >= word.size() && s.find(word) != std::string::npos;
  };
  // The order decides when a label holds several stems: the first test that fits wins.
  if (has("экстр")) return 6;
  if (has("поезд")) return 1;
  // Both such positions share this stem, so the word for "without" tells them apart: with it the
  // result is 2, otherwise 3.
  if (has("перекр")) return has("без") ? 2 : 3;
  if (has("заряд") || has("отпуск")) return 0;
  if (has("служ")) return 5;
  return -1;
}

std::vector<std::int8_t> crane_positions(const formats::InteriorDetails::Switch& valve) {
  std::vector<std::int8_t> positions;
  bool any = false;
  for (const std::string& label : valve.state_hints) {
    const std::int32_t p = parse_crane_position(label);
    // An unreadable label is stored as -1 to keep later entries in step with the switch states:
    // "I", "?", "III" give 0, -1, 2.
    positions.push_back(static_cast<std::int8_t>(p));
    any = any || p >= 0;
  }
  // One readable label is enough to trust the labels over the count of states.
  if (any) return positions;
  positions.clear();
  // With no readable label, a switch of exactly seven states is taken to be in the standard order,
  // 0 to 6. Any other count gives an empty list.
  if (valve.state_count == 7)
    for (std::int8_t p = 0; p < 7; ++p) positions.push_back(p);
  return positions;
}

// Returns 0 when the label holds no usable pressure, so 0 must be read as unknown.
float parse_reducer_pressure(std::string_view label) {
  // The first number only: "5.2 кгс/см2" is 5.2, whatever digits the unit holds.
  std::size_t start = 0;
  while (start < label.size() && !(label[start] >= '0' && label[start] <= '9')) ++start;
  // A decimal comma becomes a point, because from_chars accepts only the point: "5,2" is read as
  // 5.2.
  std::string number;
  for (std::size_t i = start; i < label.size(); ++i) {
    const char c = label[i];
    if (c >= '0' && c <= '9')
      number += c;
    else if (c == '.' || c == ',')
      number += '.';
    else
      break;
  }
  float value = 0;
  if (number.empty()) return 0;
  // Stops at a second point, so "5.2.1" gives 5.2. On failure value keeps its 0.
  std::from_chars(number.data(), number.data() + number.size(), value);
  // Both ends of the range count: 3 and 8 pass, while a label such as "45" gives 0.
  return value >= 3 && value <= 8 ? value : 0;
}

// A negative id means the engine names no such switch, and its table stays empty.
CabBrakeTables make_cab_brake_tables(const formats::EngineDefinition& brakes,
                                     const formats::InteriorDetails& cab) {
  CabBrakeTables tables;
  if (const auto* valve = switch_of(cab, brakes.br_395id1)) tables.valve_positions = crane_positions(*valve);
  if (const auto* reducer = switch_of(cab, brakes.br_redid1))
    for (const std::string& label : reducer->state_hints)
      tables.reducer_pressures.push_back(parse_reducer_pressure(label));
  if (const auto* combined = switch_of(cab, brakes.br_kkid1))
    for (const std::string& label : combined->state_hints) {
      const std::string lower = core::to_lower_utf8(label);
      // The first stem found decides, and a label with neither gets mode 0, so each state has an
      // entry.
      const std::uint8_t mode = lower.find("двойн") != std::string::npos   ? 1
                                : lower.find("экстр") != std::string::npos ? 2
                                                                           : 0;
      tables.combined_modes.push_back(mode);
    }
  return tables;
}

}  // namespace tarvelo::trainplugin
