/*
 * Loads the route's signal database and matches its units to the track database's items twice, at
 * zero distance and within 30 m. The items matched only by the wider pass are measured, and their
 * distances are summarised before the line of counts.
 */
#include "signal_database_report.h"

#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace tarvelo::tools {

void signal_database_report(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                            const formats::TrackDatabase& tdb, std::ostream& out) {
  const formats::RouteSignalDatabase db = formats::load_route_signal_database(vfs, route_folder);
  size_t named = 0;
  for (const formats::SignalUnit& unit : db.units) named += unit.name.empty() ? 0 : 1;
  const auto exact = formats::match_signal_units(tdb, db, 0.0);
  const auto near = formats::match_signal_units(tdb, db, 30.0);
  std::vector<double> moved;
  for (const auto& [item, unit] : near) {
    if (exact.count(item) || item >= tdb.items.size() || unit >= db.units.size()) continue;
    const formats::TrackItem& i = tdb.items[item];
    const formats::SignalUnit& u = db.units[unit];
    // Positions are relative to tiles 2048 m wide: x 1020 in tile 0 and x -1020 in tile 1 lie
    // -2048 + 2040 = -8 m apart.
    const double dx = double(i.tile_x - u.tile_x) * 2048 + (i.x - u.x);
    const double dz = double(i.tile_z - u.tile_z) * 2048 + (i.z - u.z);
    const double dy = i.y - u.y;
    moved.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  std::sort(moved.begin(), moved.end());
  // Needs the sorted order. The indices stay below n: 10 distances read entries 5, 9 and 9, a
  // single one reads entry 0 three times.
  if (const size_t n = moved.size(); n > 0)
    out << printf_text("  moved signals: %zu, distance median %.1f m, 90%% %.1f m, max %.1f m\n", n,
                       moved[n / 2], moved[9 * n / 10], moved[n - 1]);
  out << printf_text(
      "  route database: %zu signal units, %zu named, %zu at their TDB signal as RTS matches, %zu with the "
      "nearest within 30 m\n",
      db.units.size(), named, exact.size(), near.size());
}

}  // namespace tarvelo::tools
