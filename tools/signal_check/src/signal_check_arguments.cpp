/*
 * Turns the argument list into options in one pass, with the installation root first and flags and
 * route names in any order after it. No arguments, a request for help or a bad head number gives
 * no options at all. A diagnostic flag ends the pass at once, so whatever follows its values is
 * not read.
 */
#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/signal_check.h"

#include <charconv>

namespace tarvelo::tools {

namespace {

// Decimal digits only, within 32 bits.
std::optional<uint32_t> head_number(const std::string& text) {
  // from_chars would accept a leading minus for signed types and stop at trailing text, so the
  // digits are checked first; 4294967296 passes this check but fails below as out of range.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SignalCheckOptions> parse_signal_check_arguments(const std::vector<std::string>& args) {
  if (args.empty() || core::asks_for_help(args)) return std::nullopt;
  SignalCheckOptions o;
  o.root = args[0];
  const size_t n = args.size();
  for (size_t i = 1; i < n; ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < n;
    // Copies the values after the flag, so i must still stand on the flag: --rays at 1 takes
    // arguments 2 to 4.
    const auto diagnostic = [&](ShapeDiagnostic kind, size_t values) {
      o.diagnostic = kind;
      o.diagnostic_values.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                 args.begin() + static_cast<std::ptrdiff_t>(i + 1 + values));
    };
    if (a == "--head" && has_value) {
      const auto value = head_number(args[++i]);
      if (!value) return std::nullopt;
      o.head = value;
      // Asking for a head implies the live run, which is where it is printed.
      o.run = true;
    } else if (a == "--run") {
      o.run = true;
      // The next argument is taken as the consist unless it starts with '-', so a route name has
      // to stand before --run or after the consist.
      if (has_value && (args[i + 1].empty() || args[i + 1][0] != '-')) o.consist = args[++i];
    } else if (a == "--lenses" && has_value) {
      diagnostic(ShapeDiagnostic::lenses, 1);
      return o;
    } else if (a == "--rays" && i + 3 < n) {
      diagnostic(ShapeDiagnostic::rays, 3);
      return o;
    } else if (a == "--shape" && has_value) {
      diagnostic(ShapeDiagnostic::shape, 1);
      return o;
    } else if (a == "--asm" && has_value) {
      o.asm_file = args[++i];
    } else if (a == "--dump" && has_value) {
      o.dump_file = args[++i];
    } else {
      o.routes.push_back(a);
    }
  }
  return o;
}

}  // namespace tarvelo::tools
