#pragma once
// Helpers shared by the consist, wagon and engine readers: they work on the whole file as one
// lower-cased text and read values out of keyword ranges. Bytes of 0x20 and below are blank.

#include "tarvelo/formats/stock/locomotive_library.h"
#include "tarvelo/formats/text/text_cursor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// read_text_utf8, then ASCII A-Z lower-cased. Nothing and *error on a conversion failure.
std::optional<std::string> read_rolling_stock_text(std::string_view bytes, std::string* error);

// Overwrites every comment, skip and _skip block with spaces; the length stays the same.
void blank_stf_comments(std::string& text);

// Every block of the name in the range, in text order (nested ones of the same name not apart).
std::vector<StfRange> find_stf_blocks(std::string_view text, std::string_view name, StfRange range);

// The first block of the name that stands directly in the range, not inside a nested block (so a
// Light's Type is not taken for the Wagon's).
std::optional<StfRange> find_stf_child_block(std::string_view text, std::string_view name, StfRange range);

// Whether the body contains the needle as plain bytes; false without a body.
bool stf_block_contains(std::string_view text, const std::optional<StfRange>& body, std::string_view needle);

// The number of the block truncated: 0 or less (or absent) gives 0, else its low 8 bits.
std::uint8_t read_stf_block_byte(std::string_view text, StfRange range, std::string_view name);

// Leading number: blanks and one double quote skipped, at most 64 of "+-.0123456789Ee" converted
// in the "C" locale; 0 when none.
double parse_stf_number(std::string_view text);

// The number of the first word with its unit suffix converted to SI: lengths to metres, speeds to
// metres per second, forces to newtons, powers to watts, masses to kilograms, volumes to litres;
// compound units (kn/m, n/m/s) convert both parts.
// An unknown or missing suffix leaves the number as written. A leading blank reads as 0.
double parse_stf_measure(std::string_view text);

// Two measures joined by "*" multiplied (2.5*80kn), else one measure.
double parse_stf_product(std::string_view text);

// A mass in kilograms: a bare number (or one with an unknown suffix) is taken as tonnes; kg, t, lb
// and the long and short tons convert.
double parse_stf_mass(std::string_view text);

// A count followed by `name ( value )` pairs, such as an EngineParameters body.
std::vector<LocomotiveLibrary::Entry> parse_stf_named_values(std::string_view text, StfRange range);

// Reads the values of one found block one after the other.
class StfValueCursor {
 public:
  StfValueCursor(std::string_view text, const std::optional<StfRange>& block);

  bool found() const { return found_; }
  std::uint64_t position() const { return position_; }

  // Moves past the value at the position and the blanks after it.
  void skip_value();
  double next_number();
  double next_measure();
  std::string next_token();
  // The number at the position truncated; negative gives 0. Does not move.
  int peek_count() const;
  // The text from the position to the end of the block; empty when not found.
  std::string_view remaining() const;

 private:
  std::uint64_t bounded_end() const;

  std::string_view text_;
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  bool found_ = false;
  std::uint64_t position_ = 0;
};

}  // namespace tarvelo::formats
