/*
 * Handles signal names with Cyrillic letters: one function lower-cases UTF-8 names, the other
 * turns single-byte names, with letters placed as in Windows-1251, into UTF-8. The two share no
 * state. Conversion keeps the letter case, so a script name has to be converted first and
 * lower-cased afterwards.
 */
#include "tarvelo/formats/signal_name.h"

#include <cstdint>

namespace tarvelo::formats {

std::string lower_signal_name(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte < 0x80) {
      if (byte >= 'A' && byte <= 'Z') out[i] = static_cast<char>(byte + 32);
      continue;
    }
    // Cyrillic capitals have the lead byte D0 in UTF-8; other non-ASCII bytes pass through
    // unchanged.
    if (byte != 0xD0 || i + 1 >= out.size()) continue;
    const auto c = static_cast<unsigned char>(out[i + 1]);
    if (c >= 0x90 && c <= 0x9F) {
      out[i + 1] = static_cast<char>(c + 0x20);
    } else if (c >= 0xA0 && c <= 0xAF) {
      // The lower-case forms of this half lie under the next lead byte: D0 A0 becomes D1 80. The
      // string's length stays the same.
      out[i] = static_cast<char>(0xD1);
      out[i + 1] = static_cast<char>(c - 0x20);
    } else if (c >= 0x80 && c <= 0x8F) {
      out[i] = static_cast<char>(0xD1);
      out[i + 1] = static_cast<char>(c + 0x10);
    }
    ++i;  // the second byte of the pair is passed over whatever happened to it
  }
  return out;
}

namespace {

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string signal_script_name_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      // The top 64 bytes map to consecutive code points, so 0xE0 gives 0x0410 + 0x20 = 0x0430.
      append_utf8(out, 0x0410u + (b - 0xC0u));
    } else if (b == 0xA8) {
      append_utf8(out, 0x0401u);
    } else if (b == 0xB8) {
      append_utf8(out, 0x0451u);
    } else {
      // Other high bytes become the replacement character, which takes three bytes, so the output
      // can outgrow the reserved size.
      append_utf8(out, 0xFFFDu);
    }
  }
  return out;
}

}  // namespace tarvelo::formats
