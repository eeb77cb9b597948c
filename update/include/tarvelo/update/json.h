#pragma once
// The small JSON reader of the updater: enough of the grammar for a release document, with a depth
// limit, and nothing thrown for bad input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::update {

enum class JsonKind { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };

struct JsonValue {
  JsonValue();

  JsonKind kind = JsonKind::null;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // document order, duplicates kept

  // The first member with exactly that key; null on anything but an object.
  const JsonValue* find(std::string_view key) const;
  std::string string_of(std::string_view key) const;
  double number_of(std::string_view key) const;
};

// Defaulted outside the class: with the implicit constructor clang 14 fails on `members`, whose
// pairs hold the type itself.
inline JsonValue::JsonValue() = default;

struct JsonParser {
  const char* text = nullptr;
  std::size_t length = 0;
  std::size_t pos = 0;

  JsonParser() = default;
  explicit JsonParser(std::string_view document) : text(document.data()), length(document.size()) {}

  // With pos on the opening quote: appends the decoded string and leaves pos after the closing one.
  bool parse_string(std::string& out);
  void skip_whitespace();
  bool match_literal(std::string_view literal);
  bool read_hex4(std::uint16_t& unit);
};

// The value at the parser's position; containers deeper than 64 fail.
std::optional<JsonValue> parse_json(JsonParser& parser, int depth);

// A whole document: one value, whitespace, then the end of the text.
std::optional<JsonValue> parse_json_document(std::string_view document);

}  // namespace tarvelo::update
