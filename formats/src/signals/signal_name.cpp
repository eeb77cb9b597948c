/*
 * Lowers signal names held as UTF-8, covering Latin and Cyrillic letters, and converts script
 * names from the single-byte Windows-1251 encoding to UTF-8.
 */
#include "tarvelo/formats/signals/signal_name.h"

#include "tarvelo/core/utf8.h"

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
    if (byte != 0xD0 || i + 1 >= out.size()) continue;
    const auto c = static_cast<unsigned char>(out[i + 1]);
    // Capital Cyrillic letters take two bytes led by D0, and their small forms may need the lead
    // D1. D0 90 becomes D0 B0, D0 A0 becomes D1 80 and D0 81 becomes D1 91, so the length never
    // changes.
    if (c >= 0x90 && c <= 0x9F) {
      out[i + 1] = static_cast<char>(c + 0x20);
    } else if (c >= 0xA0 && c <= 0xAF) {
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

std::string signal_script_name_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      // The 64 codes from C0 up follow Unicode order from U+0410, so FF gives U+044F. The letter
      // at A8 and B8 lies outside that run and is handled apart.
      core::append_utf8(out, 0x0410u + (b - 0xC0u));
    } else if (b == 0xA8) {
      core::append_utf8(out, 0x0401u);
    } else if (b == 0xB8) {
      core::append_utf8(out, 0x0451u);
    } else {
      core::append_utf8(out, 0xFFFDu);
    }
  }
  return out;
}

}  // namespace tarvelo::formats
