// Text of shape descriptors: decoding and tokens.
#include "tarvelo/formats/shapes/shape_descriptor.h"

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/sound/esd_text.h"
#include "tarvelo/formats/text/text_scan.h"

namespace tarvelo::formats {
namespace {

// The offset counts bytes, not units, and two bytes are read, so the caller must make sure that
// offset + 1 is still inside the text.
std::uint32_t unit_at(std::string_view bytes, std::size_t offset) {
  return core::load_le16(bytes.data() + offset);
}

}  // namespace

std::optional<std::string> decode_sd_text(std::string_view bytes, std::string* error) {
  // The message is optional: a caller that passes null still learns of the failure from the empty
  // result.
  auto fail = [&](const char* message) -> std::optional<std::string> {
    if (error) *error = message;
    return std::nullopt;
  };
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    // 8-bit descriptors are written in Windows-1251; keeping those bytes would put text that is
    // not UTF-8 into the record.
    if (core::is_valid_utf8(bytes)) return std::string(bytes);
    // A single invalid sequence sends the entire text through this conversion, including parts
    // that would have been valid UTF-8.
    return cp1251_to_utf8(bytes);
  }
  // With an even count, the unit read at the top of the loop cannot run past the end.
  if (bytes.size() % 2 != 0) return fail("UTF-16LE SD file has an odd byte count.");
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    const std::uint32_t unit = unit_at(bytes, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > bytes.size()) return fail("UTF-16LE SD file ends in a high surrogate.");
      const std::uint32_t low = unit_at(bytes, i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return fail("UTF-16LE SD file has an invalid surrogate pair.");
      // D801 DC37 gives 0x10000 + 1 * 0x400 + 0x37 = 0x10437.
      core::append_utf8(out, 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00));
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return fail("UTF-16LE SD file has an unpaired low surrogate.");
    } else {
      core::append_utf8(out, unit);
    }
  }
  return out;
}

std::string SdCursor::read_quoted() {
  const std::size_t start = position;
  std::size_t end = text.find('"', start);
  if (end == std::string_view::npos) end = text.size();
  // Steps over the closing quote if there is one. An unclosed string leaves the position at the
  // end of the text, not beyond it.
  position = end < text.size() ? end + 1 : end;
  return std::string(text.substr(start, end - start));
}

// Quotes are stripped without a trace, so a quoted "(" looks the same to the caller as a bracket.
std::optional<std::string> SdCursor::next_token() {
  while (true) {
    while (position < text.size() && is_c_space(text[position])) ++position;
    if (position + 1 < text.size() && text[position] == '/' && text[position + 1] == '/') {
      const std::size_t line_end = text.find('\n', position);
      position = line_end == std::string_view::npos ? text.size() : line_end;
      continue;
    }
    break;
  }
  if (position >= text.size()) return std::nullopt;
  const char c = text[position];
  if (c == '(' || c == ')') {
    ++position;
    return std::string(1, c);
  }
  if (c == '"') {
    ++position;
    return read_quoted();
  }
  // The character here is neither white space nor a bracket, so the word has at least one
  // character and each call moves forward.
  const std::size_t start = position;
  while (position < text.size() && !is_c_space(text[position]) && text[position] != '(' &&
         text[position] != ')')
    ++position;
  return std::string(text.substr(start, position - start));
}

}  // namespace tarvelo::formats
