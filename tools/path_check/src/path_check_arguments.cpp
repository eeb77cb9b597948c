/*
 * Turns the words of the command line into the checker's options. The first three are taken as
 * root, route and consist; from the fourth on a loop sorts options from path names, and an option
 * that takes a value steps over it. Numbers go through leading_number, where text that is no
 * number counts as 0, and step_count turns a time into simulation steps.
 */
#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/path_check.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvelo::tools {

double leading_number(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  if (first != last && *first == '+') ++first;
  // from_chars ignores the locale, so a decimal comma never changes what a value means.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) return std::signbit(value) ? -HUGE_VAL : HUGE_VAL;
  return ec == std::errc() ? value : 0.0;
}

// Whole steps of 0.05 s, the rest cut off: 10 s gives 200. Zero and negative times give 0, and so
// does NaN, which the negated test also catches.
uint64_t step_count(double seconds) {
  const double steps = std::trunc(seconds / 0.05);
  if (!(steps > 0)) return 0;
  constexpr double kMost = 9.0e18;  // below 2^63: the conversion stays defined
  return steps >= kMost ? static_cast<uint64_t>(kMost) : static_cast<uint64_t>(steps);
}

std::optional<PathCheckOptions> parse_path_check_arguments(const std::vector<std::string>& args) {
  if (args.size() < 3 || core::asks_for_help(args)) return std::nullopt;
  PathCheckOptions o;
  o.root = args[0];
  o.route = args[1];
  o.consist = args[2];
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --replan wins wherever it stands, even as the value of another option.
    if (a == "--replan") o.replan = true;
    const bool has_value = i + 1 < args.size();
    if (a == "--seconds" && has_value) {
      o.seconds = leading_number(args[++i]);
      if (args[i] == "--replan") o.replan = true;
    } else if (a == "--following" && has_value) {
      o.following = leading_number(args[++i]);
      if (args[i] == "--replan") o.replan = true;
    } else if (a == "--junction" && has_value) {
      // The first --junction wins; a later one still has its value skipped below.
      if (!o.junction) o.junction = args[i + 1];
      if (args[++i] == "--replan") o.replan = true;
    } else if (a == "--together") {
      o.together = true;
    } else if (a != "--replan") {
      o.paths.push_back(a);
    }
  }
  return o;
}

}  // namespace tarvelo::tools
