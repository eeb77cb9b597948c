#pragma once
// Text shapes: SIMIS text converted into the binary shape body that the binary reader parses.

#include <tarvelo/formats/shapes/shape_envelope.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelo::formats {

// Token id and field layout of one shape token. Layout letters: C child count, N count of the
// values that follow, u decimal integer, x hexadecimal integer, f float, s string, * repeat.
struct ShapeTokenInfo {
  uint32_t id = 0;
  std::string layout;
};

// The dictionary, keyed by lower-case token name; built once, then only read.
const std::unordered_map<std::string, ShapeTokenInfo>& shape_token_dictionary();
// True for a lower-case name of the dictionary or of the names known but not converted.
bool is_known_shape_token(std::string_view lower_name);

struct TextShapeBlock;

struct TextShapeItem {
  std::string value;                      // a token as written, when `child` is null
  std::unique_ptr<TextShapeBlock> child;  // a nested block
};

struct TextShapeBlock {
  std::string name;   // lower-cased
  std::string label;  // as written; empty when the block has none
  std::vector<TextShapeItem> items;
};

// Blocks nested deeper than this are refused.
inline constexpr size_t max_text_shape_depth = 256;

std::vector<std::string> tokenize_text_shape(std::string_view text);
std::optional<TextShapeBlock> parse_text_shape(const std::vector<std::string>& tokens, std::string* error);
// Reads the contents of `block` from `pos` (just after its "(") up to and including its ")".
bool parse_text_shape_block(const std::vector<std::string>& tokens, size_t& pos, TextShapeBlock& block,
                            std::string* error, size_t depth = 1);

void write_binary_shape_tokens(std::string& out, const TextShapeBlock& block);
void write_shape_block_payload(std::string& out, const TextShapeBlock& block, std::string_view layout);
void write_shape_value(std::string& out, char letter, std::string_view token, uint32_t child_count,
                       uint32_t values_after);
// The integer of a token in base 10 or 16 (see the converter's rules); 0 when it has none.
int64_t parse_shape_integer(std::string_view token, int base);
void append_u32_le(std::string& out, uint32_t value);
// Lenient: continuation bytes are not validated; every other byte is its own code point.
std::u16string utf8_to_utf16(std::string_view text);

// The whole file, header included, 8-bit or UTF-16LE.
ShapeBytes text_shape_to_binary(const uint8_t* data, size_t size);
inline ShapeBytes text_shape_to_binary(std::string_view bytes) {
  return text_shape_to_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tarvelo::formats
