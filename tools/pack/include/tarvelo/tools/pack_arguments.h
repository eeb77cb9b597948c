#pragma once
// The pack tool's command line after the command word.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // option word as typed, dashes included
  bool ok = true;                              // false when the last word was an option without value

  std::optional<std::string> option(const std::string& word) const;
};

// A non-empty argument starting with '-' takes the next argument as its value, whatever it is.
Arguments parse_arguments(const std::vector<std::string>& texts);

void print_pack_usage();

// "%.1f KiB", "%.1f MiB" or "%.2f GiB".
std::string format_size(unsigned long long bytes);

// Decimal from the start of the text: leading space and a sign accepted, trailing text ignored;
// throws std::invalid_argument / std::out_of_range otherwise (reported by main as "error: ").
int parse_decimal_option(const std::string& text);

}  // namespace tarvelo::tools
