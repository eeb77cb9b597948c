/*
 * Splits the command line into positional words and options, and provides the usage text, the size
 * format and the number parser. parse_arguments accepts any option name and keeps values as text;
 * a command later looks up the options it knows and parses their numbers itself.
 */
#include "tarvelo/tools/pack_arguments.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace tarvelo::tools {

// An absent option gives nullopt, which differs from an option given with an empty value.
std::optional<std::string> Arguments::option(const std::string& word) const {
  auto it = options.find(word);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

Arguments parse_arguments(const std::vector<std::string>& texts) {
  Arguments args;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    if (!text.empty() && text[0] == '-') {
      // An option needs a value, so one that ends the command line makes the arguments invalid.
      if (i + 1 >= texts.size()) {
        args.ok = false;
        break;
      }
      // The next word is taken even if it starts with a dash, as in "--level -3". A repeated
      // option keeps its last value.
      args.options[text] = texts[++i];
    } else {
      args.positional.push_back(text);
    }
  }
  return args;
}

void print_pack_usage() {
  std::cout
      << "usage:\n"
         "  tarvelo-pack pack <folder|file>... -o <out.zip> [--as <virtual dir>] [--method deflate|zstd]\n"
         "               [--level N] [--threads N] [--name N] [--kind K] [--priority N] [--version V]\n"
         "               [--requires A,B]\n"
         "  tarvelo-pack unpack <pack.zip> <installation root>\n"
         "  tarvelo-pack convert <in.zip> -o <out.zip> --method deflate|zstd [--level N]\n"
         "  tarvelo-pack list <pack.zip>\n"
         "  tarvelo-pack verify <pack.zip>\n"
         "  tarvelo-pack conflicts <installation root>\n";
}

// The unit follows from the exact byte count, before rounding: 1048575 bytes print as 1024.0 KiB,
// one more as 1.0 MiB. Small sizes stay in KiB, so 0 gives 0.0 KiB.
std::string format_size(unsigned long long bytes) {
  char text[32];
  const double value = double(bytes);
  if (bytes >= (1ull << 30))
    std::snprintf(text, sizeof text, "%.2f GiB", value / double(1ull << 30));
  else if (bytes >= (1ull << 20))
    std::snprintf(text, sizeof text, "%.1f MiB", value / double(1ull << 20));
  else
    std::snprintf(text, sizeof text, "%.1f KiB", value / 1024.0);
  return text;
}

namespace {

// ASCII only: option values are read the same whatever the process locale is.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Skips leading white space, takes one sign and reads digits up to the first other character, so
// "12abc" gives 12. Text without a digit there throws invalid_argument.
int parse_decimal_option(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !is_digit(text[i])) throw std::invalid_argument("not a number: " + text);
  long long value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked at each digit so that value cannot overflow. One above the int maximum is let
    // through, because 2147483648 is still valid after a minus sign.
    if (value > std::numeric_limits<int>::max() + 1ll)
      throw std::out_of_range("number out of range: " + text);
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw std::out_of_range("number out of range: " + text);
  return int(value);
}

}  // namespace tarvelo::tools
