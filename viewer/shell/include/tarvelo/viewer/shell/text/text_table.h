#pragma once
// Interface texts are written in English and shown through tr/trf: Russian (the default) from a
// compiled-in table, or English. The part of a text from "##" on is an identifier, never translated.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvelo::viewer {

// The standard library's string hash over the bytes; exact byte-wise equality.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The standard hash itself, not TextHash: the map then keeps each key's hash code, and a walk along a
// bucket compares codes instead of hashing every key it passes again.
using TranslationTable = std::unordered_map<std::string_view, const char*>;

// The table, built on the first call (the first pair of a repeated key wins); never freed early.
const TranslationTable& translation_table();

// The pairs in their fixed order, repeated keys included.
struct TextPairView {
  std::string_view english;
  std::string_view russian;
};
std::span<const TextPairView> text_table_pairs();

// 0 Russian (the start value), 1 English; only 1 selects English.
std::uint8_t language();
void set_language(std::uint8_t language);

// The text to show, valid for the program's life; null gives null. Main thread only.
const char* tr(const char* text);
// The translated format, formatted; at most 511 bytes, cut after the last whole UTF-8 character.
std::string trf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The size of the text without a last UTF-8 character that was cut off.
std::size_t whole_utf8_prefix(const char* text, std::size_t size);

}  // namespace tarvelo::viewer
