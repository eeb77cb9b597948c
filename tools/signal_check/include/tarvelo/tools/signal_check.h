#pragma once
// tarvelo-signal-check: the signalling content of an installation's routes (signal
// configuration, compiled scripts, signal objects of the world tiles), the compiled scripts'
// assembly listing, a live run of the signals and looks into signal shapes.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

inline constexpr int kSignalCheckOk = 0;
inline constexpr int kSignalCheckFailed = 1;
inline constexpr int kSignalCheckUsage = 2;
inline constexpr const char* kDefaultSignalConsist = "1,5VL10k-1654+943b";

enum class ShapeDiagnostic : uint8_t { none, lenses, rays, shape };

struct SignalCheckOptions {
  std::string root;
  std::vector<std::string> routes;
  std::optional<std::string> asm_file;
  std::optional<std::string> dump_file;
  bool run = false;
  std::string consist = kDefaultSignalConsist;
  std::optional<uint32_t> head;
  ShapeDiagnostic diagnostic = ShapeDiagnostic::none;
  std::vector<std::string> diagnostic_values;  // the route, the shape file, or shape, folder and rays
};

// The arguments after the program name; nothing when they make no valid command line.
std::optional<SignalCheckOptions> parse_signal_check_arguments(const std::vector<std::string>& args);

// The world files of a route's WORLD folder that the report reads: longer than one character
// and ending in "w" or "W".
bool is_world_file_name(std::string_view name);

// The whole program: the report goes to `out`, the usage text to `err`; returns the exit code.
int run_signal_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvelo::tools
