/*
 * Checks one route from configuration to live run and adds the outcome to the shared totals. The
 * configuration comes first, since scripts, world signals and the run all depend on it, and an
 * error there ends the route's block. The scripts are then summarised and the world tiles walked,
 * matching each signal against the configuration and the track database. The signals gathered on
 * that walk are handed to the live run at the end, and the script listing is built in between when
 * asked for.
 */
#include "route_report.h"

#include "file_name_part.h"
#include "route_config.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/signal_assembly.h"
#include "tarvelo/tools/signal_run.h"

#include <algorithm>
#include <fstream>
#include <ostream>

namespace tarvelo::tools {

namespace {

// Limits the script messages printed for a route; when there are more, a last line gives their
// total number.
constexpr size_t kShownMessages = 8;

struct WorldCounts {
  size_t signals = 0, heads = 0, unknown_shapes = 0, without_item = 0, non_signal = 0, unknown_type = 0;
  // Copies of the signal placements found, kept for the live run after their tiles are gone.
  std::vector<formats::WorldObjectPlacement> kept;
  std::vector<formats::UnreadableWorldTile> unreadable;  // their signals are not counted
};

WorldCounts count_world_signals(const core::Vfs& vfs, const core::VirtualPath& folder,
                                const formats::SignalConfig& config, const formats::TrackDatabase& tdb) {
  WorldCounts c;
  const auto world = folder.join("WORLD");
  // Without a world folder path the counts stay at zero.
  if (!world) return c;
  for (const core::VfsListEntry& entry : vfs.list(*world)) {
    if (entry.is_directory || !is_world_file_name(entry.path.file_name())) continue;
    const formats::WorldTile tile = formats::load_world_tile(vfs, entry.path);
    if (auto unreadable = formats::unreadable_world_tile(entry.path, tile))
      c.unreadable.push_back(std::move(*unreadable));
    for (const formats::WorldObjectPlacement& object : tile.objects) {
      if (object.kind != formats::kWorldSignal) continue;
      ++c.signals;
      c.kept.push_back(object);
      // Shapes are looked up by bare file name, so any folder in the object's name is cut off
      // first.
      if (!config.find_signal_shape(file_name_part(object.file_name.generic_string()))) ++c.unknown_shapes;
      for (const formats::WorldSignalUnit& unit : object.signal_units) {
        ++c.heads;
        // The order matters: the index is checked before it is used, and the name is looked up
        // only for a signal item. A head thus lands in at most one count; with 10 items, a head
        // pointing at item 12 counts only as without an item.
        if (unit.track_item >= tdb.items.size())
          ++c.without_item;
        else if (tdb.items[unit.track_item].kind != formats::TrackItemKind::Signal)
          ++c.non_signal;
        else if (!config.find_signal_type(tdb.items[unit.track_item].name))
          ++c.unknown_type;
      }
    }
  }
  return c;
}

bool write_listing(const std::string& file, const std::string& listing) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(listing.data(), static_cast<std::streamsize>(listing.size()));
  // Closing before the test flushes the buffer, so a write that fails only then, as on a full
  // disk, is still reported.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// Only the last letter is looked at, in either case, and a name of that single letter is refused.
bool is_world_file_name(std::string_view name) {
  return name.size() > 1 && (name.back() == 'w' || name.back() == 'W');
}

void check_signal_route(const core::Vfs& vfs, const std::string& route, const SignalCheckOptions& options,
                        const std::string& dump_file, SignalCheckTotals& totals, std::ostream& out) {
  out << printf_text("%s\n", route.c_str());
  const RouteConfig loaded = load_route_config(vfs, route);
  const auto& folder = loaded.folder;
  const formats::SignalConfig& config = loaded.config;
  if (!config.error.empty()) {
    out << printf_text("  sigcfg: %s\n", config.error.c_str());
    // A configuration that fails to load counts as one failure, and nothing further is checked for
    // this route.
    ++totals.failures;
    return;
  }
  const formats::SignalScriptFile scripts = formats::load_signal_scripts(vfs, *folder, config);
  const auto count = [&](auto test) {
    return static_cast<size_t>(std::count_if(scripts.scripts.begin(), scripts.scripts.end(), test));
  };
  const size_t with_errors = count([](const formats::SignalScript& s) { return !s.error.empty(); });
  const size_t stale = count([](const formats::SignalScript& s) { return s.reads_local_before_write; });
  // Counts from the configuration's side: types for which the script file holds no script of that
  // name.
  const size_t without_script = static_cast<size_t>(
      std::count_if(config.signal_types.begin(), config.signal_types.end(),
                    [&](const formats::SignalType& t) { return !scripts.find_script(t.name); }));
  out << printf_text("  sigcfg: %zu types, %zu shapes, %zu light textures; %zu warnings\n",
                     config.signal_types.size(), config.signal_shapes.size(), config.light_textures.size(),
                     config.warnings.size());
  // Every warning counted is shown.
  for (const std::string& warning : config.warnings) out << printf_text("    warning: %s\n", warning.c_str());
  out << printf_text(
      "  scripts: %zu compiled, %zu with errors, %zu read a local before writing it, %zu types without "
      "a script\n",
      scripts.scripts.size(), with_errors, stale, without_script);
  for (size_t i = 0; i < scripts.messages.size() && i < kShownMessages; ++i)
    out << printf_text("    %s\n", scripts.messages[i].c_str());
  if (scripts.messages.size() > kShownMessages)
    out << printf_text("    ... %zu messages\n", scripts.messages.size());

  formats::TrackDatabase tdb = formats::find_track_db(vfs, *folder);
  // A database with an error is treated as empty, so the report still goes on and each head counts
  // as without an item.
  if (!tdb.error.empty()) tdb.items.clear();
  WorldCounts world = count_world_signals(vfs, *folder, config, tdb);
  out << printf_text(
      "  world: %zu signals, %zu heads; %zu unknown shapes, %zu heads without a TDB item, %zu on a "
      "non-signal "
      "item, %zu of an unknown type\n",
      world.signals, world.heads, world.unknown_shapes, world.without_item, world.non_signal,
      world.unknown_type);
  for (const formats::UnreadableWorldTile& tile : world.unreadable)
    out << printf_text("  FAIL %s\n", tile.text().c_str());
  // Each unreadable tile is a failure of its own, while script errors add one per route however
  // many there are: 2 such tiles and 5 faulty scripts make 3 failures.
  totals.failures += world.unreadable.size();
  totals.scripts += scripts.scripts.size();
  totals.with_errors += with_errors;
  totals.heads += world.heads;
  if (with_errors > 0) ++totals.failures;

  if (options.dump_file || options.asm_file) {
    // Built once and shared by the dump and the comparison, so both see the same text.
    const std::string listing = scripts.listing();
    if (options.dump_file) {
      if (write_listing(dump_file, listing)) {
        out << printf_text("  assembly written to %s\n", dump_file.c_str());
      } else {
        out << printf_text("  --dump: cannot write %s\n", dump_file.c_str());
        ++totals.failures;
      }
    }
    if (options.asm_file)
      totals.failures += static_cast<size_t>(compare_assembly(listing, *options.asm_file, out));
  }
  // The kept signals are moved out here, so this has to stay the last use of them.
  if (options.run)
    totals.failures += static_cast<size_t>(run_signals(vfs, *folder, config, scripts, std::move(world.kept),
                                                       options.consist, options.head, out));
}

}  // namespace tarvelo::tools
