/*
 * Provides the text layer on which the stock parsers stand. Decoding lower-cases the text once, so
 * that keywords and units can be compared directly, and comments are blanked before blocks are
 * searched. Blocks are handed around as offset ranges into the text, not as copies, so a range is
 * valid only for the unchanged text it came from. The number parsers read the start of a piece of
 * text, with or without converting its unit, and StfValueCursor applies them to the values of a
 * block one after another.
 */
#include "tarvelo/formats/stock/rolling_stock_text.h"

#include "tarvelo/core/speed_units.h"

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/text_scan.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

bool is_bracket(char c) { return c == '(' || c == ')'; }

// Leading blanks are not skipped, so the text must begin at the word; after a blank the result is
// empty.
std::string_view first_word(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && !is_blank(text[n])) ++n;
  return text.substr(0, n);
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The leading number of a word and where it ends inside the word.
double leading_number(std::string_view word, std::size_t* number_end) {
  std::size_t i = 0;
  while (i < word.size() && is_blank(word[i])) ++i;
  // Lets a quoted number be read like a bare one.
  if (i < word.size() && word[i] == '"') ++i;
  std::size_t start = i;
  while (i < word.size() && i - start < 64 && is_number_char(word[i])) ++i;
  std::size_t used = 0;
  // The characters gathered are only candidates, and c_strtod decides how many form the number:
  // `5-3` gives 5. The end is counted from the start of word, so for `"12kn` it is 3, the offset
  // of the unit.
  double value = c_strtod(word.substr(start, i - start), &used);
  if (number_end) *number_end = start + used;
  return value;
}

// The unit after a number, without a closing quote of a quoted value. Authors note the value in
// other units after a "#" (3133.2kw#4200hp); the note is no part of the unit.
std::string_view unit_of(std::string_view word, std::size_t number_end) {
  std::string_view unit = word.substr(number_end);
  // The note is cut before the quotes, because in `"3133.2kw#4200hp"` the closing quote belongs to
  // the note.
  unit = unit.substr(0, unit.find('#'));
  while (!unit.empty() && unit.back() == '"') unit.remove_suffix(1);
  return unit;
}

struct UnitFactor {
  std::string_view unit;
  double factor;
};

// Units that change the number; every other suffix (m, n, kg, s, psi, compound units...) leaves it.
constexpr UnitFactor measure_units[] = {
    {"kn", 1000.0},
    {"lbf", 4.4482216152605},
    {"kw", 1000.0},
    {"mw", 1000000.0},
    {"hp", 745.7},
    {"cm", 0.01},
    {"mm", 0.001},
    {"ft", 0.3048},
    {"in", 0.0254},
    {"mph", 0.44704},
    {"km", core::metres_per_second_of(1.0)},  // written for speeds in these files, as km/h
    {"km/h", core::metres_per_second_of(1.0)},
    {"kmh", core::metres_per_second_of(1.0)},
    {"kph", core::metres_per_second_of(1.0)},
    {"kmph", core::metres_per_second_of(1.0)},
    {"gal", 3.785411784},
    {"t", 1000.0},
};

// Units that may stand after a "/" in a compound unit (kn/m, n/m/s, mph/s).
constexpr UnitFactor per_units[] = {
    {"s", 1.0},   {"m", 1.0},    {"h", 3600.0},  {"min", 60.0},
    {"cm", 0.01}, {"mm", 0.001}, {"ft", 0.3048}, {"in", 0.0254},
};

// Units must match whole and in lower case, which read_rolling_stock_text has seen to. The result
// points into the table, or is null for an unknown unit.
const UnitFactor* find_unit(const UnitFactor* begin, const UnitFactor* end, std::string_view unit) {
  for (const UnitFactor* u = begin; u != end; ++u)
    if (u->unit == unit) return u;
  return nullptr;
}

// The factor that turns a number with this unit into SI; 1 for bare numbers and unknown units.
double measure_factor(std::string_view unit) {
  // The whole unit is tried first, so the speeds written with a slash in the table are settled
  // before any splitting.
  if (const UnitFactor* u = find_unit(std::begin(measure_units), std::end(measure_units), unit))
    return u->factor;
  std::size_t slash = unit.find('/');
  if (slash == std::string_view::npos || slash == 0) return 1.0;
  std::string_view head = unit.substr(0, slash);
  double factor = 1.0;
  // The table takes a lone km as a speed, so a length needs this branch: `km/h/s` gives 1000 /
  // 3600 / 1, about 0.278.
  if (head == "km") {
    factor = 1000.0;  // a length here: km/h itself is in the table
  } else if (const UnitFactor* u = find_unit(std::begin(measure_units), std::end(measure_units), head)) {
    // These units are SI already, or are left as they are, so the factor stays 1 and only the
    // parts after the slash count.
    factor = u->factor;
  } else if (head != "n" && head != "w" && head != "kg" && head != "m" && head != "l") {
    return 1.0;  // an unknown unit is left as written, not converted by halves
  }
  std::string_view rest = unit.substr(slash + 1);
  // Each part after a slash divides the factor: `kn/mm` gives 1000 / 0.001 = 1000000. One unknown
  // part drops the whole conversion, including what was worked out so far.
  while (true) {
    std::size_t next = rest.find('/');
    const UnitFactor* per = find_unit(std::begin(per_units), std::end(per_units), rest.substr(0, next));
    if (!per) return 1.0;
    factor /= per->factor;
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return factor;
}

// Masses have their own table because parse_stf_mass treats a number without a known unit
// differently from the other measures.
constexpr UnitFactor mass_units[] = {
    {"kg", 1.0}, {"t", 1000.0}, {"lb", 0.45359237}, {"t-uk", 1016.0469088}, {"t-us", 907.18474},
};

}  // namespace

// Only the letters A to Z are changed, so the bytes of other UTF-8 characters stay intact. Names
// and quoted values are lower-cased along with the keywords.
std::optional<std::string> read_rolling_stock_text(std::string_view bytes, std::string* error) {
  auto text = read_text_utf8(bytes, error);
  if (!text) return std::nullopt;
  for (char& c : *text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Comments are overwritten with spaces, not cut out, so the text keeps its length and the words on
// either side stay apart. A keyword must stand at a word start and be followed by a bracket.
void blank_stf_comments(std::string& text) {
  for (std::string_view keyword :
       {std::string_view("comment"), std::string_view("skip"), std::string_view("_skip")}) {
    std::size_t from = 0;
    while (true) {
      std::size_t start = std::string::npos, open = 0;
      for (std::size_t i = text.find(keyword, from); i != std::string::npos; i = text.find(keyword, i + 1)) {
        // The underscore is no blank, so skip is not found inside _skip; that is why _skip has its
        // own entry in the list.
        if (i > 0 && !is_blank(text[i - 1])) continue;
        std::size_t k = i + keyword.size();
        while (k < text.size() && is_blank(text[k])) ++k;
        if (k < text.size() && text[k] == '(') {
          start = i;
          open = k;
          break;
        }
      }
      if (start == std::string::npos) break;
      std::size_t b = open + 1;
      while (b < text.size() && is_blank(text[b])) ++b;
      std::size_t close = closing_bracket(text, b, text.size());
      close = text.find(')', close);
      // The closing bracket is blanked too. A comment that is never closed takes the rest of the
      // text with it.
      std::size_t stop = close == std::string::npos ? text.size() : close + 1;
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
                text.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
      if (close == std::string::npos) break;
      // The search goes on at the blanked bracket, so the blanked part is not scanned again.
      from = close;
    }
  }
}

// Lists the blocks in text order. The search resumes behind the closing bracket of each block, so
// a block of the same name nested in a listed one is not listed itself.
std::vector<StfRange> find_stf_blocks(std::string_view text, std::string_view name, StfRange range) {
  std::vector<StfRange> out;
  if (text.size() <= name.size()) return out;
  std::size_t offset = range.begin;
  while (offset < range.end) {
    auto body = find_stf_block(text, name, {offset, range.end});
    if (!body) break;
    out.push_back(*body);
    offset = body->end + 1;
  }
  return out;
}

// Finds a block only at the top level of range, by counting brackets and skipping quoted text. In
// `brakes ( type ( a ) ) type ( diesel )` the first type lies at depth 1, so the body of the
// second is returned.
std::optional<StfRange> find_stf_child_block(std::string_view text, std::string_view name, StfRange range) {
  const std::size_t limit = std::min(text.size(), range.end);
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = range.begin; i < limit; ++i) {
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray closing bracket must not take the depth below zero, or blocks after it would no
      // longer count as top level.
      if (depth > 0) --depth;
    } else if (depth == 0 && (i == 0 || is_blank(text[i - 1])) && text.compare(i, name.size(), name) == 0) {
      if (auto body = find_stf_block(text, name, {i, range.end}); body && body->begin > i) {
        // Only a block that starts right here counts; find_stf_block may have gone on to a later one.
        std::size_t k = i + name.size();
        while (k < text.size() && is_blank(text[k])) ++k;
        if (k < text.size() && text[k] == '(') return body;
      }
    }
  }
  return std::nullopt;
}

// The range is cut to the text first, so one that reaches past the end cannot make substr throw.
// Without a block the answer is false, even for an empty needle.
bool stf_block_contains(std::string_view text, const std::optional<StfRange>& body, std::string_view needle) {
  if (!body) return false;
  std::size_t end = std::min(body->end, text.size());
  std::size_t begin = std::min(body->begin, end);
  std::string_view span = text.substr(begin, end - begin);
  if (span.size() < needle.size()) return false;
  return span.find(needle) != std::string_view::npos;
}

// A missing block and a negative number both give 0. Larger numbers keep their lowest byte, so 300
// gives 44.
std::uint8_t read_stf_block_byte(std::string_view text, StfRange range, std::string_view name) {
  auto body = find_stf_block(text, name, range);
  if (!body) return 0;
  double v = parse_stf_number(text.substr(body->begin, body->end - body->begin));
  std::int64_t n = saturate_to_i64(v);
  if (n <= 0) return 0;
  return static_cast<std::uint8_t>(n & 0xFF);
}

// Ignores the unit: `12kn` gives 12 here and 12000 from parse_stf_measure.
double parse_stf_number(std::string_view text) { return leading_number(text, nullptr); }

// The unit must follow the number without a blank: `5kn` gives 5000, but `5 kn` ends the word
// after the 5 and gives 5.
double parse_stf_measure(std::string_view text) {
  std::string_view word = first_word(text);
  std::size_t number_end = 0;
  double value = leading_number(word, &number_end);
  return value * measure_factor(unit_of(word, number_end));
}

// Each factor may have its own unit: `16*2.5kn` gives 16 * 2500 = 40000. With nothing after the
// star, the word is read as a single measure.
double parse_stf_product(std::string_view text) {
  std::string_view word = first_word(text);
  std::size_t star = word.find('*');
  if (star == std::string_view::npos || star + 1 == word.size()) return parse_stf_measure(word);
  return parse_stf_measure(word.substr(0, star)) * parse_stf_measure(word.substr(star + 1));
}

// A number with no unit or an unknown one is taken as tonnes, so `45` and `45000kg` both give
// 45000.
double parse_stf_mass(std::string_view text) {
  std::string_view word = first_word(text);
  std::size_t number_end = 0;
  double value = leading_number(word, &number_end);
  std::string_view unit = unit_of(word, number_end);
  for (const UnitFactor& u : mass_units)
    if (unit == u.unit) return value * u.factor;
  return value * 1000.0;
}

// Reads a count followed by `name ( value )` pairs. `2 a ( 5 ) "b c" ( 7 )` gives a with 5 and b c
// with 7. The first thing that does not fit the pattern ends the list, and the entries before it
// are kept.
std::vector<LocomotiveLibrary::Entry> parse_stf_named_values(std::string_view text, StfRange range) {
  std::vector<LocomotiveLibrary::Entry> out;
  const std::size_t limit = std::min(text.size(), range.end);
  std::size_t pos = std::min(range.begin, limit);
  auto skip_blanks = [&] {
    while (pos < limit && is_blank(text[pos])) ++pos;
  };
  // The list's count is skipped unread.
  skip_blanks();
  if (pos < limit && text[pos] == '"') {
    ++pos;
    while (pos < limit && text[pos] != '"') ++pos;
    if (pos < limit) ++pos;
  } else {
    while (pos < limit && !is_blank(text[pos]) && !is_bracket(text[pos])) ++pos;
  }
  skip_blanks();
  while (pos < limit) {
    std::string_view name;
    if (text[pos] == '"') {
      std::size_t start = ++pos;
      while (pos < limit && text[pos] != '"') ++pos;
      name = text.substr(start, pos - start);
      if (pos < limit) ++pos;
    } else {
      std::size_t start = pos;
      while (pos < limit && !is_blank(text[pos]) && !is_bracket(text[pos])) ++pos;
      name = text.substr(start, pos - start);
    }
    // A bracket where a name should begin gives an empty name and ends the list.
    if (name.empty()) break;
    skip_blanks();
    if (pos >= limit || text[pos] != '(') break;
    std::size_t body_begin = ++pos;
    bool quoted = false;
    // The body ends at the first closing bracket outside quotes, so a quoted value may contain
    // brackets. Nested brackets are not counted.
    while (pos < limit && (quoted || text[pos] != ')')) {
      if (text[pos] == '"') quoted = !quoted;
      ++pos;
    }
    std::string_view body = text.substr(body_begin, pos - body_begin);
    LocomotiveLibrary::Entry entry;
    entry.name = std::string(name);
    std::size_t first = 0;
    while (first < body.size() && is_blank(body[first])) ++first;
    // A quoted value is kept as text and also read as a number; for a bare one the number alone is
    // stored.
    if (first < body.size() && body[first] == '"') {
      entry.text = read_stf_token(body, first, body.size());
      entry.value = narrow_to_float(parse_stf_number(entry.text));
    } else {
      entry.value = narrow_to_float(parse_stf_number(body));
    }
    out.push_back(std::move(entry));
    if (pos < limit) ++pos;
    skip_blanks();
  }
  return out;
}

// Without a block found_ stays unset, and the reading methods then return 0 or an empty result, so
// callers need not test for the block first. The cursor holds a view, so the text must outlive it.
StfValueCursor::StfValueCursor(std::string_view text, const std::optional<StfRange>& block) : text_(text) {
  if (block) {
    found_ = true;
    begin_ = block->begin;
    end_ = block->end;
    position_ = std::min<std::uint64_t>(begin_, bounded_end());
  }
}

std::uint64_t StfValueCursor::bounded_end() const { return std::min<std::uint64_t>(text_.size(), end_); }

// Moves past one value, quoted or bare, and the blanks behind it. The next read therefore starts
// right at a value, which parse_stf_measure depends on. A bracket is not passed, so the cursor
// stays in front of a nested block.
void StfValueCursor::skip_value() {
  if (!found_) return;
  const std::uint64_t end = bounded_end();
  if (position_ >= end) return;
  if (text_[position_] == '"') {
    ++position_;
    while (position_ < end && text_[position_] != '"') ++position_;
    if (position_ < end) ++position_;
  } else {
    while (position_ < end && !is_blank(text_[position_]) && !is_bracket(text_[position_])) ++position_;
  }
  while (position_ < end && is_blank(text_[position_])) ++position_;
}

// Gives everything up to the end of the block, not just the next value; the number parsers take
// only the start of it.
std::string_view StfValueCursor::remaining() const {
  if (!found_) return {};
  const std::uint64_t end = bounded_end();
  if (position_ >= end) return {};
  return text_.substr(position_, end - position_);
}

double StfValueCursor::next_number() {
  if (!found_) return 0;
  double v = parse_stf_number(remaining());
  skip_value();
  return v;
}

double StfValueCursor::next_measure() {
  if (!found_) return 0;
  double v = parse_stf_measure(remaining());
  skip_value();
  return v;
}

// The token is read before skip_value moves the position on, as in the number methods.
std::string StfValueCursor::next_token() {
  if (!found_) return {};
  std::string t = read_stf_token(text_, position_, end_);
  skip_value();
  return t;
}

// Does not move the cursor, so the same value can be read again. Negative counts become 0.
int StfValueCursor::peek_count() const {
  if (!found_) return 0;
  std::int32_t n = saturate_to_i32(parse_stf_number(remaining()));
  return n < 0 ? 0 : n;
}

}  // namespace tarvelo::formats
