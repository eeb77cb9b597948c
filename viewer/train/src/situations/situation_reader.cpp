// The trains of a situation's text. Lines the reader does not know are passed over, so files
// written by hand or by a later version still read.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "tarvelo/viewer/train/situations/situation_text.h"

namespace tarvelo::viewer {
namespace {

// Turns a situation's text into trains line by line: a [train] line opens a new entry, and the
// key=value lines after it fill the entry opened last. The helpers work on views into the caller's
// text and copy only what goes into the result. A front or car that does not read is dropped by
// itself and its train stays, perhaps without a place or cars; restore_situation leaves such
// trains out, as no rear is set here.
std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\v' ||
                           text.front() == '\f' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  return text;
}

// Reads one number at the front of `text` after white space and moves past it.
template <typename T>
bool take_number(std::string_view& text, T& value) {
  // std::from_chars does not skip white space itself. From "12 0.5 1" the first call takes 12 and
  // leaves " 0.5 1" for the next.
  text = skip_blanks(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On failure `value` keeps what it held.
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// Node, offset and direction; none unless all three read and the offset is a distance.
std::optional<simulation::TrackLocation> read_front(std::string_view value) {
  // Unsigned, so a node with a minus sign does not read and the whole front is refused.
  std::uint32_t node = 0;
  double offset = 0;
  std::int64_t direction = 0;
  if (!take_number(value, node) || !take_number(value, offset) || !take_number(value, direction))
    return std::nullopt;
  // std::from_chars accepts "inf" and "nan" as doubles.
  if (!std::isfinite(offset)) return std::nullopt;
  return simulation::TrackLocation{node, offset, direction != 0};
}

// Empty fields are kept so that positions hold: two tabs in a row give an empty field between
// them, and a text without tabs gives one field.
std::vector<std::string_view> split_tabs(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t tab; (tab = text.find('\t')) != std::string_view::npos; text.remove_prefix(tab + 1))
    fields.push_back(text.substr(0, tab));
  fields.push_back(text);
  return fields;
}

// Folder, file, engine, flip and uid are required; the brake shoes are optional, and fields after
// the sixth are ignored.
std::optional<formats::ConsistDefinition::Entry> read_car(std::string_view value) {
  const std::vector<std::string_view> fields = split_tabs(value);
  if (fields.size() < 5) return std::nullopt;
  formats::ConsistDefinition::Entry entry;
  entry.folder = std::string(fields[0]);
  entry.file = std::string(fields[1]);
  entry.engine = fields[2] == "1";
  entry.flip = fields[3] == "1";
  std::uint32_t uid = 0;
  // A uid that does not read or exceeds 32 bits becomes 0 and the car is kept. The cast below
  // wraps large values: 4294967295 becomes -1.
  if (std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), uid).ec != std::errc()) uid = 0;
  entry.uid = static_cast<std::int32_t>(uid);
  if (fields.size() >= 6) {
    const std::string_view kinds = fields[5];
    const std::size_t comma = kinds.find(',');
    entry.brake_shoes[0] = formats::brake_shoe_kind_from_name(kinds.substr(0, comma));
    // A single kind without a comma counts for both bogies.
    entry.brake_shoes[1] = comma == std::string_view::npos
                               ? entry.brake_shoes[0]
                               : formats::brake_shoe_kind_from_name(kinds.substr(comma + 1));
  }
  return entry;
}

}  // namespace

std::vector<TrainToPlace> parse_situation(std::string_view text) {
  std::vector<TrainToPlace> trains;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line break uses up the whole text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "[train]") {
      trains.emplace_back();
      continue;
    }
    // Lines ahead of the first [train], such as version and route, have no train to go to.
    if (line.empty() || line.front() == '#' || trains.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Split at the first '=', so a name may hold further ones.
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    TrainToPlace& train = trains.back();
    if (key == "name") {
      train.name = std::string(value);
    } else if (key == "role") {
      // An unknown role reads as standing. Several driven trains may come out of here;
      // restore_situation keeps one.
      train.role = value == "driven" ? kRoleDriven : value == "ai" ? kRoleAi : kRoleStanding;
    } else if (key == "front") {
      // Only a front that reads whole counts; a later one replaces it.
      if (std::optional<simulation::TrackLocation> front = read_front(value)) train.place = front;
    } else if (key == "car") {
      if (std::optional<formats::ConsistDefinition::Entry> car = read_car(value)) train.cars.push_back(*car);
    }
  }
  return trains;
}

}  // namespace tarvelo::viewer
