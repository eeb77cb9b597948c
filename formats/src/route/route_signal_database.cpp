/*
 * Reads the signal units of a route and ties them to the signal items of its track database.
 * Loading picks the file by the RouteID or, failing that, by its extension, and parsing turns each
 * SignalUnit block into one unit. Two lookups then work on the result: match_signal_units pairs
 * items and units one to one and tolerates some distance, while signal_unit_indices accepts only
 * units that stand at the item's place. Both name items and units by their index in the lists.
 */
#include "tarvelo/formats/route/route_signal_database.h"

#include <algorithm>
#include <cmath>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/text/content_path.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_cursor.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {

namespace {

constexpr double kExactTolerance = 0.2;  // metres per axis
constexpr double kTileSize = 2048.0;

// The position after the ")" that closes a block whose body ends at body_end.
std::size_t after_block(std::string_view text, std::size_t body_end, std::size_t limit) {
  std::size_t q = body_end;
  while (q < limit && text[q] != ')') ++q;
  // Without a ")" before limit this is limit + 1, which ends the caller's loop.
  return q + 1;
}

std::string first_value(std::string_view original, const StfRange& r) {
  return read_stf_token(original, r.begin, r.end);
}

// Blocks are found in the lower-cased text and values read from the original at the same offsets.
// A block that is absent leaves its field at the default.
SignalUnit read_unit(std::string_view lower, std::string_view original, StfRange body) {
  SignalUnit u;
  if (const auto r = find_stf_block(lower, "position", body)) {
    const auto tokens = split_stf_tokens(original, *r);
    // A position counts only as a whole; with fewer than five tokens none of it is taken.
    if (tokens.size() >= 5) {
      u.tile_x = c_strtol32(tokens[0]);
      u.tile_z = c_strtol32(tokens[1]);
      u.x = c_strtod(tokens[2]);
      u.y = c_strtod(tokens[3]);
      u.z = c_strtod(tokens[4]);
    }
  }
  if (const auto r = find_stf_block(lower, "numsigitems", body)) {
    u.num_sig_items = c_strtoul32(first_value(original, *r));
  }
  if (const auto r = find_stf_block(lower, "name", body)) u.name = first_value(original, *r);
  if (const auto r = find_stf_block(lower, "unitflags", body)) {
    std::string hex = first_value(original, *r);
    // Strips an optional prefix so that only the digits are parsed: "0x10" becomes "10", which is
    // 16.
    if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.erase(0, 2);
    u.unit_flags = parse_hex_u32(hex);
  }
  if (const auto r = find_stf_block(lower, "defaultaspect", body)) {
    u.default_aspect = first_value(original, *r);
  }
  return u;
}

// Tiles must be equal, so two points on either side of a tile border do not match here however
// close they are. On each axis 100.0 and 100.15 agree, 100.0 and 100.25 do not.
bool same_place(const TrackItem& item, const SignalUnit& u) {
  return item.tile_x == u.tile_x && item.tile_z == u.tile_z &&
         std::fabs(static_cast<double>(item.x) - u.x) <= kExactTolerance &&
         std::fabs(static_cast<double>(item.y) - u.y) <= kExactTolerance &&
         std::fabs(static_cast<double>(item.z) - u.z) <= kExactTolerance;
}

bool is_candidate(const TrackItem& item) { return item.kind == TrackItemKind::Signal && item.has_position; }

// Signal items with a position by tile, each list in item order: the exact tests only ever
// look at one tile, which keeps large routes away from units x items.
using TileItems = std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint32_t>>;

TileItems items_by_tile(const std::vector<TrackItem>& items) {
  TileItems tiles;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_candidate(items[i]))
      tiles[{items[i].tile_x, items[i].tile_z}].push_back(static_cast<std::uint32_t>(i));
  }
  return tiles;
}

const std::vector<std::uint32_t>& on_tile(const TileItems& tiles, const SignalUnit& u) {
  // Static, so the returned reference stays valid when the tile has no items.
  static const std::vector<std::uint32_t> none;
  const auto it = tiles.find({u.tile_x, u.tile_z});
  return it == tiles.end() ? none : it->second;
}

}  // namespace

RouteSignalDatabase parse_route_signal_database(std::string_view bytes) {
  RouteSignalDatabase db;
  std::string error;
  const auto text = read_text_utf8(bytes, &error);
  if (!text) {
    db.error = error;
    return db;
  }
  const std::string lower = lower_copy(*text);
  const auto units = find_stf_block(lower, "signalunits", StfRange{0, lower.size()});
  // A text without the block is not an error; the result is simply empty.
  if (!units) return db;

  StfRange search = *units;
  while (search.begin < units->end) {
    const auto body = find_stf_block(lower, "signalunit", search);
    if (!body) break;
    db.units.push_back(read_unit(lower, *text, *body));
    // The next search starts behind this unit's ")", so a unit is not read twice.
    search.begin = after_block(lower, body->end, units->end);
  }
  return db;
}

// The file named after the RouteID is preferred. A route file that cannot be read is no failure
// here; the search just goes on with the first .rtsdb file in the listing.
RouteSignalDatabase load_route_signal_database(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  std::optional<core::VirtualPath> file;
  const RouteFile route = find_route_file(vfs, route_folder);
  if (route.error.empty() && !route.route_id.empty()) {
    const auto named = route_id_file(route_folder, route.route_id, ".rtsdb");
    if (named && vfs.exists(*named)) file = named;
  }
  if (!file) {
    for (const auto& entry : vfs.list(route_folder)) {
      if (entry.is_directory) continue;
      const std::string name = lower_copy(entry.path.file_name());
      if (name.size() > 6 && name.compare(name.size() - 6, 6, ".rtsdb") == 0) {
        file = entry.path;
        break;
      }
    }
  }
  // No file gives an empty database without an error, whereas a file that exists but cannot be
  // read sets one.
  if (!file) return {};

  std::string error;
  const auto bytes = vfs.read(*file, &error);
  if (!bytes) {
    RouteSignalDatabase db;
    db.error = error;
    return db;
  }
  return parse_route_signal_database(*bytes);
}

// Maps item index to unit index, using each item and each unit at most once. Units without a name
// are left out. Exact places are settled first, then the rest by distance.
std::map<std::uint32_t, std::uint32_t> match_signal_units(const TrackDatabase& tdb,
                                                          const RouteSignalDatabase& db,
                                                          double max_distance) {
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < tdb.items.size(); ++i) {
    if (is_candidate(tdb.items[i])) candidates.push_back(static_cast<std::uint32_t>(i));
  }
  std::map<std::uint32_t, std::uint32_t> pairs;
  std::vector<bool> unit_done(db.units.size(), false);
  std::vector<bool> item_done(tdb.items.size(), false);

  const TileItems tiles = items_by_tile(tdb.items);
  for (std::size_t u = 0; u < db.units.size(); ++u) {
    if (db.units[u].name.empty()) continue;
    // First pass: a unit takes the first free item at its own place, so several items on one spot
    // go to different units in list order. max_distance plays no part here.
    for (const std::uint32_t i : on_tile(tiles, db.units[u])) {
      if (item_done[i] || !same_place(tdb.items[i], db.units[u])) continue;
      pairs[i] = static_cast<std::uint32_t>(u);
      item_done[i] = true;
      unit_done[u] = true;
      break;
    }
  }

  struct Proposal {
    double distance;
    std::uint32_t item;
    std::uint32_t unit;
  };
  // Second pass: all pairs of a remaining unit and a remaining item within max_distance, tiles
  // ignored.
  std::vector<Proposal> proposals;
  for (std::size_t u = 0; u < db.units.size(); ++u) {
    const SignalUnit& unit = db.units[u];
    if (unit.name.empty() || unit_done[u]) continue;
    for (const std::uint32_t i : candidates) {
      if (item_done[i]) continue;
      const TrackItem& item = tdb.items[i];
      // Tile offsets are turned into metres so that distances hold across borders: an item at x
      // -1020 on tile 1 and a unit at x 1020 on tile 0 are 2048 - 1020 - 1020 = 8 apart.
      const double dx = (static_cast<double>(item.tile_x) - unit.tile_x) * kTileSize + item.x - unit.x;
      const double dz = (static_cast<double>(item.tile_z) - unit.tile_z) * kTileSize + item.z - unit.z;
      const double dy = static_cast<double>(item.y) - unit.y;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d <= max_distance) proposals.push_back({d, i, static_cast<std::uint32_t>(u)});
    }
  }
  // Equal distances are ordered by item and then unit, which makes the outcome the same on every
  // run.
  std::sort(proposals.begin(), proposals.end(), [](const Proposal& a, const Proposal& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.item != b.item) return a.item < b.item;
    return a.unit < b.unit;
  });
  for (const auto& p : proposals) {
    // Nearest first. If unit A is 3 from item 1 and 5 from item 2, and unit B is 4 and 9 from
    // them, A takes item 1 and B is left with item 2.
    if (unit_done[p.unit] || item_done[p.item]) continue;
    pairs[p.item] = p.unit;
    unit_done[p.unit] = true;
    item_done[p.item] = true;
  }
  return pairs;
}

// Gives one entry per item, -1 where no unit stands at its place. Unlike match_signal_units it
// includes units without a name and lets one unit serve several items.
std::vector<std::int32_t> signal_unit_indices(const std::vector<TrackItem>& items,
                                              const RouteSignalDatabase& db) {
  std::vector<std::int32_t> out(items.size(), -1);
  const TileItems tiles = items_by_tile(items);
  for (std::size_t u = 0; u < db.units.size(); ++u) {
    for (const std::uint32_t i : on_tile(tiles, db.units[u])) {
      // Units are visited in ascending order and a filled entry is kept, so the lowest unit index
      // wins.
      if (out[i] != -1 || !same_place(items[i], db.units[u])) continue;
      out[i] = static_cast<std::int32_t>(u);
    }
  }
  return out;
}

}  // namespace tarvelo::formats
