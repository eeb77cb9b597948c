// Writes a text shape's block tree as binary shape records.
#include <tarvelo/formats/shapes/shape_text.h>
#include <tarvelo/formats/text/text_blocks.h>
#include <tarvelo/formats/text/text_numbers.h>

#include <bit>
#include <limits>

namespace tarvelo::formats {

namespace {

void append_u16_le(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void append_units(std::string& out, const std::u16string& units) {
  for (char16_t u : units) append_u16_le(out, static_cast<uint16_t>(u));
}

// Walks a layout: each call gives the letter for the next value.
class LayoutLetters {
 public:
  explicit LayoutLetters(std::string_view layout) : layout_(layout) {}
  // For a layout of `uf*` the calls give u, then f for every later value; the star itself is not
  // returned as a letter. Values beyond a layout without a star get 'u', which is written as a
  // decimal integer.
  char next() {
    if (repeat_) return repeat_;
    if (at_ >= layout_.size()) return 'u';
    const char letter = layout_[at_++];
    if (at_ < layout_.size() && layout_[at_] == '*') repeat_ = letter;
    return letter;
  }

 private:
  std::string_view layout_;
  size_t at_ = 0;
  char repeat_ = 0;
};

bool is_digit_of(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The whole token as a decimal number, like strtod in the "C" locale.
std::optional<double> whole_number(std::string_view token) {
  size_t used = 0;
  const double value = c_strtod(token, &used);
  if (token.empty() || used != token.size()) return std::nullopt;
  return value;
}

}  // namespace

void append_u32_le(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The lead byte tells how many continuation bytes follow, each adding six bits: E2 82 AC gives
// 0x20AC. If the text ends inside a sequence, the missing bytes count as zero bits.
std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i++]);
    size_t more = 0;
    uint32_t cp = lead;
    if (lead >= 0xF0) {
      more = 3;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      more = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
      more = 1;
      cp = lead & 0x1F;
    }
    for (size_t k = 0; k < more; ++k) {
      const uint32_t bits = i < text.size() ? static_cast<uint8_t>(text[i++]) & 0x3F : 0;
      cp = cp << 6 | bits;
    }
    // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // which splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Plain digits are read exactly in the given base. Anything else, including digits too large for
// int64, is tried as a decimal number and saturated, and a token that is no number gives 0. In
// base 16 `1e5` consists of hex digits, so it is 0x1e5 and not 100000.
int64_t parse_shape_integer(std::string_view token, int base) {
  std::string_view digits = token;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  bool integral = !digits.empty();
  for (char c : digits) integral = integral && is_digit_of(c, base);
  if (integral) {
    // Accumulate as a negative magnitude so that the lowest int64 is reachable.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool overflow = false;
    for (char c : digits) {
      const int d = digit_value(c);
      // The test comes before the multiplication, since signed overflow is undefined. In base 10 a
      // value of -922337203685477580 may still take the digit 8, which reaches the lowest int64,
      // but not 9.
      if (value < (lowest + d) / base) {
        overflow = true;
        break;
      }
      value = value * base - d;
    }
    // The lowest int64 has no positive counterpart, so without a minus sign it falls through to
    // the saturating path.
    if (!overflow && (negative || value != lowest)) return negative ? value : -value;
  }
  if (auto number = whole_number(token)) return saturate_to_i64(*number);
  return 0;
}

// 'C' and 'N' ignore the token's text and write a count taken from the block itself, so a wrong
// count in the text does not reach the binary.
void write_shape_value(std::string& out, char letter, std::string_view token, uint32_t child_count,
                       uint32_t values_after) {
  switch (letter) {
    case 'C':
      append_u32_le(out, child_count);
      break;
    case 'N':
      append_u32_le(out, values_after);
      break;
    case 'f': {
      const float f = narrow_to_float(whole_number(token).value_or(0.0));
      append_u32_le(out, std::bit_cast<uint32_t>(f));
      break;
    }
    case 's': {
      std::u16string units = utf8_to_utf16(token);
      if (units.size() > 0xFFFF) units.resize(0xFFFF);  // the count is 16 bits
      append_u16_le(out, static_cast<uint16_t>(units.size()));
      append_units(out, units);
      break;
    }
    case 'x':
      // The cast keeps the low 32 bits, so `ffffffff` here and `-1` in the decimal case below
      // write the same four bytes.
      append_u32_le(out, static_cast<uint32_t>(parse_shape_integer(token, 16)));
      break;
    default:
      append_u32_le(out, static_cast<uint32_t>(parse_shape_integer(token, 10)));
      break;
  }
}

void write_shape_block_payload(std::string& out, const TextShapeBlock& block, std::string_view layout) {
  uint32_t children = 0, values = 0;
  for (const TextShapeItem& item : block.items) (item.child ? children : values)++;
  // A block holding only children has no count token to replace, so the count its layout starts
  // with is written here. With at least one value present, the loop below writes it instead.
  if (values == 0 && !layout.empty() && (layout.front() == 'C' || layout.front() == 'N'))
    append_u32_le(out, children);

  LayoutLetters letters(layout);
  uint32_t seen = 0;
  for (const TextShapeItem& item : block.items) {
    if (item.child) {
      write_binary_shape_tokens(out, *item.child);
      continue;
    }
    ++seen;
    // Only plain values use up a layout letter; children in between do not. For the values `3 7 8
    // 9` under a layout starting with N, seen is 1 at the first value, so 4 - 1 = 3 is written.
    write_shape_value(out, letters.next(), item.value, children, values - seen);
  }
}

// Writes one record and, through write_shape_block_payload, its children recursively. A name
// missing from the dictionary gives a record with token 0, no label and no payload, so its
// children are dropped. Lookup uses the name as given; the parser has already lower-cased it.
void write_binary_shape_tokens(std::string& out, const TextShapeBlock& block) {
  const auto& dictionary = shape_token_dictionary();
  const auto found = dictionary.find(block.name);
  append_u32_le(out, found == dictionary.end() ? 0 : found->second.id);
  // An offset is kept rather than a pointer, because appending the payload can reallocate the
  // string.
  const size_t length_at = out.size();
  append_u32_le(out, 0);  // patched below

  std::u16string name;
  if (found != dictionary.end()) {
    name = utf8_to_utf16(block.label);
    // The label's length is stored in a single byte, so longer labels are cut to 255 units.
    if (name.size() > 255) name.resize(255);
  }
  out.push_back(static_cast<char>(name.size()));
  append_units(out, name);
  if (found != dictionary.end()) write_shape_block_payload(out, block, found->second.layout);

  // The length leaves out the token and the length field itself. An unlabelled block with one u32
  // value stores 1 + 4 = 5, matching what read_shape_record expects.
  const uint64_t length = out.size() - length_at - 4;
  const uint32_t stored = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) out[length_at + i] = static_cast<char>((stored >> (8 * i)) & 0xFF);
}

// Runs decoding to UTF-8, tokenizing, parsing and writing in that order. Any failure before the
// writing step returns with the message in error and an empty body; ok is set only at the end.
ShapeBytes text_shape_to_binary(const uint8_t* data, size_t size) {
  ShapeBytes result;
  const std::optional<std::string> text =
      read_text_utf8(std::string_view(reinterpret_cast<const char*>(data), size), &result.error);
  if (!text) return result;
  const std::optional<TextShapeBlock> root = parse_text_shape(tokenize_text_shape(*text), &result.error);
  if (!root) return result;
  result.body.reserve(text->size());
  result.body = "JINX0s1b______\r\n";
  write_binary_shape_tokens(result.body, *root);
  result.ok = true;
  return result;
}

}  // namespace tarvelo::formats
