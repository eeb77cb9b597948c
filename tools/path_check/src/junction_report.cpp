/*
 * Turns a decimal text into a junction number, looks up its node and its switch state in the
 * network, and prints one heading line followed by one line per pin. For each pin it looks up the
 * node at the other end and lists that node's signals with their direction and distance. The
 * network is only read.
 */
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/path_check.h"
#include "tarvelo/tools/printf_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace tarvelo::tools {

namespace {

// The leading digits of the text; a number beyond 32 bits names no junction.
std::optional<uint32_t> junction_number(const std::string& text, std::string& shown) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  // `shown` is filled before parsing so that the caller can still print a number that is too
  // large; "12ab" gives 12, and text without leading digits counts as 0.
  shown = n == 0 ? "0" : text.substr(0, n);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string signals_on(const simulation::TrackNetwork& network, const simulation::NetworkNode* node) {
  std::string text;
  if (!node) return text;
  const auto& items = network.database().items;
  for (const simulation::NodeItem& ref : node->items) {
    if (ref.id >= items.size() || items[ref.id].kind != formats::TrackItemKind::Signal) continue;
    // Whole metres, cut toward zero: 12.9 prints as 12. Converting a non-finite value to an
    // integer would be undefined, so it prints as 0.
    const double offset = std::trunc(ref.distance);
    text += items[ref.id].signal_direction != 0 ? " against@" : " along@";
    text += std::isfinite(offset) ? std::to_string(static_cast<long long>(offset)) : "0";
  }
  return text;
}

}  // namespace

int junction_report(const simulation::TrackNetwork& network, const std::string& number, std::ostream& out) {
  std::string shown;
  const std::optional<uint32_t> n = junction_number(number, shown);
  const simulation::NetworkNode* node = n ? network.node(*n) : nullptr;
  const simulation::JunctionState* state = n ? network.junction(*n) : nullptr;
  if (!node || !state) {
    out << "no junction " << shown << '\n';
    return kPathCheckFailed;
  }
  out << printf_text("junction %u: %zu branches, MainRoute %u, selected %u\n", *n,
                     size_t{node->branch_count()}, state->main_branch, state->branch);
  for (size_t k = 0; k < node->pins.size(); ++k) {
    const formats::TrackPin& pin = node->pins[k];
    // A pin whose node is not found still gets its line, with 0 m and no signals.
    const simulation::NetworkNode* to = network.node(pin.node);
    out << printf_text("  %s pin -> node %u (%s), %.0f m, signals:%s\n", k == 0 ? "trunk " : "branch",
                       pin.node, pin.end == 1 ? "its start" : "its end", to ? to->length : 0.0,
                       signals_on(network, to).c_str());
  }
  return kPathCheckOk;
}

}  // namespace tarvelo::tools
