/*
 * Turns the option words into StandOptions and those into the settings the valve models take.
 * Names are checked strictly: an unknown option or one without its value refuses the whole line.
 * Values are read leniently, with a fallback for an unknown word and 0 for an unreadable number.
 */
#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/brake_stand.h"

#include <charconv>
#include <cmath>

namespace tarvelo::tools {

double read_stand_number(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
  if (p < end && *p == '+') ++p;
  double value = 0;
  // The longest decimal prefix counts, as the C library reads it, but never through the locale.
  const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
  // from_chars also parses "inf" and "nan", which the finite check turns into 0. A number too
  // large for a double, such as 1e999, comes back as an error and reads as 0 too.
  if (ec != std::errc() || stop == p || !std::isfinite(value)) return 0;
  return value;
}

std::optional<StandOptions> parse_stand_options(const std::vector<std::string>& args) {
  if (core::asks_for_help(args)) return std::nullopt;
  StandOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--table") {
      o.table = true;
      continue;
    }
    if (a == "--mountain") {
      o.mountain = true;
      continue;
    }
    const bool takes_value = a == "--kind" || a == "--script" || a == "--mass" || a == "--ratio" ||
                             a == "--full" || a == "--load" || a == "--plug";
    if (!takes_value || i + 1 >= args.size()) return std::nullopt;
    // The next word is taken whatever it looks like: "--script --table" makes "--table" the
    // script's path.
    const std::string& v = args[++i];
    if (a == "--kind") {
      o.kind = v == "483" || v == "305" ? v : "292";
    } else if (a == "--script") {
      o.script = v;
    } else if (a == "--mass") {
      o.mass = read_stand_number(v);
    } else if (a == "--ratio") {
      o.ratio = read_stand_number(v);
    } else if (a == "--full") {
      o.full = read_stand_number(v);
    } else if (a == "--load") {
      o.load = v == "empty" ? 1 : v == "medium" ? 2 : 3;
    } else if (v == "Д" || v == "D" || v == "d") {
      o.plug = 1;
    } else if (v == "УВ" || v == "UV" || v == "uv" || v == "YB") {
      o.plug = 2;
    } else {
      o.plug = 0;
    }
  }
  return o;
}

simulation::ValveParams stand_settings(const StandOptions& o) {
  simulation::ValveParams p;
  p.kind = o.kind == "483" ? 0 : o.kind == "305" ? 2 : 1;
  p.mass = float(o.mass);
  p.load = simulation::load_mode(o.load, p.mass);
  // Needs the load mode worked out just above. A given --full wins even when it is 0, because the
  // optional tells "0" from "not given".
  p.tc_max = o.full ? float(*o.full) : simulation::valve_fill_limit(p.kind, p.load);
  p.ratio = float(o.ratio);
  p.v_pipe = 0.016f;
  p.v_zr = simulation::valve_volume_factor(p.kind);
  p.v_tc = 0.008f;
  p.ep_wired = false;
  p.mountain = o.mountain;
  p.plug = o.plug;
  return p;
}

}  // namespace tarvelo::tools
