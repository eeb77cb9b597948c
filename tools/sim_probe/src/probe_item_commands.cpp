/*
 * Answers what lies ahead of a place on the track, which speed limit holds there and where a speed
 * post stands. Each command reads its fields, asks the route's network or limits, and formats the
 * result. Nothing returned means the fields did not fit, while "none" means they did but no such
 * post is known.
 */
#include "probe_commands.h"
#include "tarvelo/simulation/track/look_ahead.h"

namespace tarvelo::tools {
namespace {

std::optional<std::string> ahead(const ProbeContext& c, const ProbeArgs& a) {
  const auto at = a.place(0);
  const auto max = a.number(3);
  const auto count = a.u32(4);
  if (!at || !max || !count) return std::nullopt;
  const auto found = simulation::look_ahead(*c.network, at->node, at->offset, at->forward, *max, {}, *count);
  ProbeLine line;
  line.add(static_cast<uint32_t>(found.stop)).add(found.distance);
  // One colon-joined word per item, as in 7:3:42.500000:1 for item 7 on node 3.
  for (const auto& item : found.items) line.joined(item.item, item.node, item.distance, item.forward);
  return line.str();
}

std::optional<std::string> limit(const ProbeContext& c, const ProbeArgs& a) {
  const auto at = a.place(0);
  const auto category = a.u32(3);
  // The range is checked before the cast, so only categories 0 to 2 reach limit_at.
  if (!at || !category || *category > 2) return std::nullopt;
  const float value = c.limits->limit_at(at->node, at->offset, at->forward,
                                         static_cast<simulation::TrainCategory>(*category));
  return ProbeLine().add(value).str();
}

std::optional<std::string> post(const ProbeContext& c, const ProbeArgs& a) {
  const auto item = a.u32(0);
  if (!item) return std::nullopt;
  const simulation::SpeedPostEntry* entry = c.limits->find_post(*item);
  if (!entry) return std::string(kNone);
  return ProbeLine()
      .add(entry->node)
      .add(entry->offset)
      .add(entry->applies_forward)
      .add(entry->applies_backward)
      .str();
}

// The count covers single fields: ahead has 5, three for the place, then distance and item count.
constexpr ProbeCommandEntry kCommands[] = {
    {"ahead", 5, ahead},
    {"limit", 4, limit},
    {"post", 1, post},
};

}  // namespace

std::span<const ProbeCommandEntry> item_commands() { return kCommands; }

}  // namespace tarvelo::tools
