/*
 * Translates interface text, with the English text itself as the key to its Russian counterpart.
 * tr falls back to the text it was given, so a missing entry shows English. trf formats through
 * tr, so a translated format must take the same arguments in the same order as the English one.
 */
#include "tarvelo/viewer/shell/text/text_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text_table_pairs.h"

namespace tarvelo::viewer {

namespace {

// 1 returns texts as given, 0 looks them up; set_language turns every other value into 0.
std::uint8_t interface_language = 0;

// Compositions of a label's Russian text with its identifier; entries live until exit, so the
// pointers handed out stay valid.
using CompositionCache = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

CompositionCache& composition_cache() {
  static CompositionCache cache(8);
  return cache;
}

}  // namespace

std::span<const TextPairView> text_table_pairs() {
  static const std::vector<TextPairView> views = [] {
    std::vector<TextPairView> v;
    v.reserve(text_pair_count);
    for (const TextPair& p : text_pairs) v.push_back({p.english, p.russian});
    return v;
  }();
  return views;
}

const TranslationTable& translation_table() {
  static const TranslationTable table = [] {
    TranslationTable t(8);
    t.max_load_factor(1.0f);
    // The keys are views, so the pairs must outlive the table. For a repeated English text,
    // emplace keeps the first.
    for (const TextPair& p : text_pairs) t.emplace(std::string_view(p.english), p.russian);
    return t;
  }();
  return table;
}

std::uint8_t language() { return interface_language; }

void set_language(std::uint8_t language) { interface_language = language == 1 ? 1 : 0; }

const char* tr(const char* text) {
  if (!text || interface_language == 1) return text;
  const TranslationTable& table = translation_table();
  const std::string_view whole(text);
  if (const auto it = table.find(whole); it != table.end()) return it->second;
  if (whole.size() < 2) return text;
  // Only the label before the mark is translated: "Open##file" becomes the Russian for "Open"
  // followed by "##file", so the identifier stays the same in both languages.
  const std::size_t mark = whole.find("##");
  if (mark == std::string_view::npos || mark == 0) return text;
  const auto label = table.find(whole.substr(0, mark));
  if (label == table.end()) return text;
  CompositionCache& cache = composition_cache();
  auto entry = cache.find(whole);
  if (entry == cache.end()) entry = cache.emplace(std::string(whole), std::string()).first;
  if (entry->second.empty()) entry->second = std::string(label->second) + std::string(whole.substr(mark));
  return entry->second.c_str();
}

std::size_t whole_utf8_prefix(const char* text, std::size_t size) {
  // Step back over continuation bytes to the lead byte of the last character begun.
  std::size_t lead = size;
  while (lead > 0 && size - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return size;
  const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
  if (first < 0xC0) return size;
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  // With size 511 and a two-byte lead at index 510, 510 + 2 exceeds 511, so 510 is returned and
  // the half character is dropped.
  return (lead - 1) + length > size ? lead - 1 : size;
}

std::string trf(const char* format, ...) {
  char buffer[512];
  buffer[0] = '\0';
  std::va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, tr(format), args);
  va_end(args);
  std::size_t size = std::strlen(buffer);
  // vsnprintf returns the full length, so 512 or more means the text was cut at 511 bytes, perhaps
  // inside a character.
  if (written >= static_cast<int>(sizeof buffer)) size = whole_utf8_prefix(buffer, size);
  return std::string(buffer, size);
}

}  // namespace tarvelo::viewer
