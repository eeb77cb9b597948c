// The tape window's state: tracking the rolling tape, the list, opening and reading a tape.

#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "tarvelo/core/speed_units.h"

#include "tarvelo/viewer/panels/tape/tape_texts.h"
#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <system_error>

namespace tarvelo::viewer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTapeEnding = "_trainlog_rts.txt";

// A folder that cannot be opened adds nothing, and an error on the way keeps the entries found so
// far.
void scan(std::vector<TapeEntry>& out, const fs::path& folder, bool rts) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code type_error;
    // The error code keeps a file that cannot be examined from throwing; it is just passed over.
    if (!it->is_regular_file(type_error)) continue;
    const std::string name = wide_to_utf8(it->path().filename());
    if (name.size() <= 16 || !name.ends_with(kTapeEnding)) continue;
    out.push_back({it->path(), tape_display_name(name), rts});
  }
}

}  // namespace

fs::path TapeWindow::own_tapes() const {
  return own_folder.empty() ? settings_folder_cached() / "RTS_TAPES" : own_folder;
}

void list_tapes(TapeWindow& w, const fs::path& root) {
  w.listed = true;
  w.tapes.clear();
  const fs::path own = w.own_tapes();
  scan(w.tapes, own, false);
  if (!root.empty()) {
    const fs::path theirs = root / "RTS_TAPES";
    std::error_code ec;
    // When both paths lead to one folder, a second scan would list each tape twice. If the
    // comparison fails, for instance because a folder does not exist, the second is scanned all
    // the same.
    if (!fs::equivalent(own, theirs, ec) || ec) scan(w.tapes, theirs, true);
  }
  // Sorts by file name alone, descending, so the tapes of both folders mix. For equal names the
  // stable sort keeps the own tape first.
  std::stable_sort(w.tapes.begin(), w.tapes.end(), [](const TapeEntry& a, const TapeEntry& b) {
    return a.path.filename().native() > b.path.filename().native();
  });
}

void TapeWindow::open_tape(const fs::path& path) {
  reader.emplace(path);
  tape_open = true;
  path_at.clear();
  last_read = -1e9;
  // Matches no real count, so read_tape takes over the new tape's values even when it has as many
  // lines as the old one.
  lines_seen = kNoLine;
  hovered = kNoLine;
  read_tape(*this);
  // The rolling tape opens at its newest line, any other fitted to the width.
  follow = !rolling.empty() && path == rolling;
  refit = !follow;
  offset = 0;
}

void read_tape(TapeWindow& w) {
  if (!w.reader) return;
  w.reader->read();
  const std::uint64_t count = w.reader->records().size();
  // Without new lines the copies and the summary are skipped, which makes frequent calls cheap.
  if (count == w.lines_seen) return;
  w.path_at = w.reader->series();
  const simulation::TrainLogSummary s = w.reader->summary();
  w.total_path = s.distance;
  // One line counts as one second.
  w.duration = count;
  w.top_speed = s.top_speed;
  w.stops = s.stops;
  w.overspeeds = s.overspeeds;
  w.max_excess = s.top_excess;
  w.lines_seen = count;
}

std::string tape_summary(const TapeWindow& w) {
  if (!w.tape_open || !w.reader) return "no tape";
  const bool rolling = !w.rolling.empty() && w.reader->path() == w.rolling;
  const std::string name = wide_to_utf8(w.reader->path().filename());
  // The name comes from the file system, so it is an argument, never the format.
  char text[256];
  std::snprintf(text, sizeof text,
                ": %zu lines (%" PRIu64 " not read), path %.1f m, top %.1f km/h, stops %zu, overspeeds %zu%s",
                w.reader->records().size(), w.reader->unreadable(), w.total_path,
                core::kmh_of(double(w.top_speed)), w.stops.size(), w.overspeeds.size(),
                rolling ? ", rolling" : "");
  return name + text;
}

}  // namespace tarvelo::viewer
