#pragma once
// The brake-valve test stand's command line and report.

#include "tarvelo/simulation/brakes/brake_valve.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct StandOptions {
  std::string kind = "292";  // "292", "483" or "305"
  std::string script;        // empty: the built-in model
  double mass = 50000;
  double ratio = 3.0;
  std::optional<double> full;
  bool table = false;
  uint8_t load = 0;  // 0: from the mass
  bool mountain = false;
  uint8_t plug = 0;
};

// Nothing for a bad command line. `args` holds the options alone, without the program.
std::optional<StandOptions> parse_stand_options(const std::vector<std::string>& args);

// Decimal, whatever the locale; anything else, infinities and NaN included, reads as 0.
double read_stand_number(const std::string& text);

simulation::ValveParams stand_settings(const StandOptions& options);

// The whole program on UTF-8 arguments (the program first): 0, 1 when the script cannot be read
// or loaded or fails, 2 for a bad command line.
int run_brake_stand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvelo::tools
