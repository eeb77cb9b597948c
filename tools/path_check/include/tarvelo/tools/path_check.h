#pragma once
// tarvelo-path-check: sets up a route's signals, traffic control and speed limits as the
// simulator does and drives a consist along its paths, or reports one junction or how the
// paths' ways compare with the network's own route search.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::formats {
struct TrackPath;
}
namespace tarvelo::simulation {
class TrackNetwork;
}

namespace tarvelo::tools {

inline constexpr int kPathCheckOk = 0;
inline constexpr int kPathCheckFailed = 1;
inline constexpr int kPathCheckUsage = 2;

struct PathCheckOptions {
  std::string root;
  std::string route;
  std::string consist;
  std::vector<std::string> paths;
  double seconds = 1800;
  bool together = false;
  double following = 0;
  std::optional<std::string> junction;  // the text after the first "--junction" that has one
  bool replan = false;
};

// The arguments after the program name; none with fewer than three.
std::optional<PathCheckOptions> parse_path_check_arguments(const std::vector<std::string>& args);
// A decimal number from the start of the text, read the same under every locale; 0 for none.
double leading_number(const std::string& text);
// The simulated steps of 0.05 s in that many seconds; 0 for none, never beyond the counter.
uint64_t step_count(double seconds);

int run_path_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Prints the pins of junction `number` (a decimal text); 1 when there is no such junction.
int junction_report(const simulation::TrackNetwork& network, const std::string& number, std::ostream& out);
// Compares the way of each (labelled) path with the way the route search plans between its ends.
void replan_report(const simulation::TrackNetwork& network, const std::vector<formats::TrackPath>& paths,
                   std::ostream& out);

}  // namespace tarvelo::tools
