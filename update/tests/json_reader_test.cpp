// The updater's JSON reader: what parses as a whole document and to which values, and the lookups.
#include "tarvelo/update/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using tarvelo::update::JsonKind;
using tarvelo::update::JsonValue;
using tarvelo::update::parse_json_document;

// A compact picture of a value: strings in their bytes' hexadecimal, numbers with %.17g.
std::string picture(const JsonValue& v) {
  switch (v.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return v.flag ? "true" : "false";
    case JsonKind::number: {
      char t[40];
      // 17 significant digits tell any two doubles apart, so a wrongly rounded number cannot pass.
      std::snprintf(t, sizeof t, "%.17g", v.number);
      return t;
    }
    case JsonKind::string: {
      std::string out = "s:";
      // unsigned char keeps a byte such as 0xc3 from being widened to a negative int, which %02x
      // would print as ffffffc3. Hexadecimal also shows bytes that are not valid UTF-8.
      for (unsigned char c : v.text) {
        char t[3];
        std::snprintf(t, sizeof t, "%02x", c);
        out += t;
      }
      return out;
    }
    case JsonKind::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + picture(v.items[i]);
      return out + "]";
    }
    case JsonKind::object: {
      // Members keep the order they are stored in and duplicates are shown, as in {k=1,k=2}.
      std::string out = "{";
      for (std::size_t i = 0; i < v.members.size(); ++i)
        out += (i ? "," : "") + v.members[i].first + "=" + picture(v.members[i].second);
      return out + "}";
    }
  }
  // Reached only by a kind without a case above.
  return "?";
}

std::string nested(int depth, const std::string& inner) {
  // nested(2, "1") gives "[[1]]".
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonReader, ReadsDocumentsAndRefusesWhatTheGrammarDoesNot) {
  struct Case {
    std::string document;
    std::string expected;  // "!": no value
  };
  const Case cases[] = {
      {"{}", "{}"},
      {" [ \t\r\n ] ", "[]"},
      {"{ \n }", "{}"},
      {"[1,]", "!"},
      {"{\"a\":1,}", "!"},
      {"[1 2]", "!"},
      {"{\"a\" 1}", "!"},
      {"{a:1}", "!"},
      {"[1", "!"},
      {"", "!"},
      {"  ", "!"},
      {"{} x", "!"},
      // Depth: the root is 0, so 65 brackets around nothing are the deepest that parse.
      {nested(65, ""), nested(65, "")},
      {nested(66, ""), "!"},
      {nested(65, "1"), "!"},
      {"\"\\u00e9\"", "s:c3a9"},
      {"\"\\ud83d\\ude00\"", "s:f09f9880"},
      {"\"\\ude00\"", "s:efbfbd"},
      {"\"\\ud83dx\"", "s:efbfbd78"},
      {"\"\\ud83d\\u0041\"", "s:efbfbd"},
      {"\"\\ud83d\\u00\"", "!"},
      {"\"\\u12\"", "!"},
      {"\"a\tb\"", "!"},
      {"\"\\q\"", "!"},
      {"\"abc", "!"},
      {"\"\\", "!"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "s:225c2f080c0a0d09"},
      {"\"\xc3\xa9\xff\"", "s:c3a9ff"},
      {"1e5", "100000"},
      {"-0.5", "-0.5"},
      {"01", "1"},
      {"1.", "1"},
      {".5", "0.5"},
      {"+1", "!"},
      {"1e", "!"},
      {"--1", "!"},
      {"1-2", "!"},
      {"-", "!"},
      {"1e999", "!"},
      {"[truex]", "!"},
      {"[true,false,null]", "[true,false,null]"},
      {"{\"k\":1,\"k\":2}", "{k=1,k=2}"},
  };
  for (const Case& c : cases) {
    const auto v = parse_json_document(c.document);
    if (c.expected == "!") {
      EXPECT_FALSE(v.has_value()) << c.document;
    } else {
      ASSERT_TRUE(v.has_value()) << c.document;
      EXPECT_EQ(picture(*v), c.expected) << c.document;
    }
  }
}

TEST(JsonReader, LooksUpMembersByExactKeyAndKind) {
  const auto v = parse_json_document(R"({"n":5,"s":"t","dup":"first","dup":"second","Name":"x"})");
  ASSERT_TRUE(v.has_value());
  // With a repeated key the first member wins, although the table above shows that both are kept.
  EXPECT_EQ(v->string_of("dup"), "first");
  EXPECT_EQ(v->string_of("n"), "");   // a number is no string
  EXPECT_EQ(v->number_of("s"), 0.0);  // a string is no number
  EXPECT_EQ(v->number_of("n"), 5.0);
  EXPECT_EQ(v->find("name"), nullptr);  // keys compare byte for byte
  // An object fills members and leaves items empty.
  EXPECT_EQ(v->items.size(), 0u);
  const auto array = parse_json_document(R"([{"n":1}])");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->find("n"), nullptr);  // only an object has members
}

}  // namespace
