/*
 * Answers where a place on the track lies in the world, which track is nearest to a world
 * position, and where a move along the track ends. Each request stands alone: a traveller is built
 * from the given place and dropped with the answer. To go on from a move, a script sends the
 * answered node, offset and facing as its next place.
 */
#include "probe_commands.h"
#include "tarvelo/simulation/track/track_traveller.h"

namespace tarvelo::tools {
namespace {

using simulation::JunctionMode;
using simulation::TrackTraveller;

std::optional<std::string> pose(const ProbeContext& c, const ProbeArgs& a) {
  const auto node = a.u32(0);
  const auto offset = a.number(1);
  if (!node || !offset) return std::nullopt;
  const auto found = c.network->location_at(*node, *offset);
  // Both branches become views; the string is built before the temporary ProbeLine goes away.
  return std::string(found ? ProbeLine().add(*found).str() : kNone);
}

std::optional<std::string> traveller_pose(const ProbeContext& c, const ProbeArgs& a) {
  const auto at = a.place(0);
  if (!at) return std::nullopt;
  return ProbeLine().add(TrackTraveller(*c.network, at->node, at->offset, at->forward).pose()).str();
}

std::optional<std::string> near(const ProbeContext& c, const ProbeArgs& a) {
  const auto tile_x = a.i32(0), tile_z = a.i32(1);
  const auto x = a.number(2), y = a.number(3), z = a.number(4), max = a.number(5), step = a.number(6);
  if (!tile_x || !tile_z || !x || !y || !z || !max || !step) return std::nullopt;
  // Fields 0 to 4 make up the world position, tile first; the last two are the search distance and
  // step.
  const auto found = c.network->nearest_location({*tile_x, *tile_z, *x, *y, *z}, *max, *step);
  if (!found) return std::string(kNone);
  return ProbeLine().add(found->node).add(found->offset).add(found->distance).str();
}

std::optional<std::string> move(const ProbeContext& c, const ProbeArgs& a) {
  const auto at = a.place(0);
  const auto distance = a.number(3);
  const auto mode = a.u32(4);
  const auto holder = a.u64(5);
  // Modes 0 to 2 only: plain, occupy, vacate.
  if (!at || !distance || !mode || *mode > 2 || !holder) return std::nullopt;
  TrackTraveller traveller(*c.network, at->node, at->offset, at->forward);
  const auto result = traveller.move(*distance, static_cast<JunctionMode>(*mode), *holder);
  ProbeLine line;
  // Read after move, so these give the place reached, not the one in the request.
  line.add(traveller.node).add(traveller.offset).add(traveller.forward);
  line.add(static_cast<uint32_t>(result.stop)).add(result.moved);
  // One word per junction passed, after the five fixed fields; a move that meets none ends with
  // the distance moved.
  for (const auto& pass : result.junctions)
    line.joined(pass.node, pass.facing, pass.branch, pass.reserved_by_other);
  return line.str();
}

constexpr ProbeCommandEntry kCommands[] = {
    {"pose", 2, pose},
    {"tpose", 3, traveller_pose},
    {"near", 7, near},
    {"move", 6, move},
};

}  // namespace

std::span<const ProbeCommandEntry> track_commands() { return kCommands; }

}  // namespace tarvelo::tools
