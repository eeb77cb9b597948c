/*
 * Steps and changes trains on request and answers queries about them, one line each. Two kinds of
 * number are in use: nudge, train, path and derail take a train's id, while stations, distance,
 * near and dllcar take an index into the view's units, so the two must not be mixed. Outline and
 * safe read the raw request line instead of the fields, because blanks in their text matter.
 */
#include "driving/probe_meeting.h"

#include <cstdio>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::tools::train_probe {
namespace {

// The pattern must take exactly one double. The text is cut at 63 characters rather than
// overrunning the buffer.
std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Null stands for an unreadable number as well as an index past the end: with two units "1" gives
// the second and "2" gives null. The pointer leads into view.units and holds only while that
// vector keeps its elements in place.
const viewer::TrainModel::Unit* unit_at(const viewer::TrainModel& view, std::string_view field) {
  const auto index = read_u64(field);
  return index && *index < view.units.size() ? &view.units[*index] : nullptr;
}

}  // namespace

std::string nudge(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto speed = f.size() == 3 ? read_number(f[2]) : std::nullopt;
  if (!id || !speed) return "error usage: nudge ID V";
  simulation::Train* train = c.view.train_by_id(*id);
  if (!train) return "error no such train";
  // V is passed as a change of speed, not as the new speed, and a negative one is not refused
  // here.
  train->add_speed(static_cast<float>(*speed));
  return "ok";
}

std::string step(ProbeContext& c, const Fields& f) {
  const auto count = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!count) return "error usage: step N";
  // This steps the trains alone, without the keys, camera and model library that an update
  // involves. N = 0 is valid and answers "stepped 0".
  for (std::uint64_t i = 0; i < *count; ++i) c.view.step_trains();
  return "stepped " + std::to_string(*count);
}

std::string train(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: train ID";
  viewer::TrainModel::Unit* unit = c.view.unit_of(*id);
  // The unit is looked up rather than the train, because the standing time printed at the end
  // belongs to the unit. Its train may be absent, so both are tested.
  if (!unit || !unit->train) return "error no such train";
  const simulation::Train& t = *unit->train;
  std::string line = "train " + std::to_string(*id) + " speed " + fixed3(viewer::first_car_speed(t));
  // A train without a front position still gets a full answer, with "none" in place of node and
  // offset.
  if (const auto front = t.front())
    line += " front " + std::to_string(front->node) + " " + fixed3(front->offset);
  else
    line += " front none";
  line += std::string(" asleep ") + (t.asleep() ? "1" : "0");
  return line + " rest " + printed("%.2f", unit->standing_time);
}

std::string counters(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: counters";
  const viewer::TrainModel& v = c.view;
  // The counts are read through a const view, so asking does not reset them.
  const viewer::TrainStepCounts& counts = v.step_counts;
  return "counters joints " + std::to_string(counts.joints()) + " junctions " +
         std::to_string(counts.junctions()) + " end " + (counts.end_of_track() ? "1" : "0") + " breaks " +
         std::to_string(counts.coupler_breaks()) + " derailments " + std::to_string(counts.derailments());
}

std::string path(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  // A wrong field count also leaves the id empty, so f[2] exists past this test.
  if (!id) return "error usage: path ID NAME";
  const formats::TrackPath* found = c.view.route_path(f[2]);
  if (!found) return "error no path " + std::string(f[2]);
  return done(c.view.send_train_on_path(*id, *found));
}

std::string stations(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel::Unit* unit = f.size() == 2 ? unit_at(c.view, f[1]) : nullptr;
  // The unit is null for a wrong field count too, so the count is tested first to give the usage
  // line and not a missing unit.
  if (f.size() != 2) return "error usage: stations I";
  if (!unit) return "error no unit " + std::string(f[1]);
  const std::vector<viewer::PlaceAhead> places = c.view.stations_ahead(*unit);
  // The count and the bar before each place let names with blanks be told apart: "stations 0 1 |
  // Mill at 120.5".
  std::string line = "stations " + std::string(f[1]) + " " + std::to_string(places.size());
  for (const viewer::PlaceAhead& place : places)
    line += " | " + place.name + " at " + printed("%.1f", place.distance);
  return line;
}

// The name may hold blanks: it is the rest of the line.
std::string outline(ProbeContext& c, const Fields& f) {
  if (f.size() < 2) return "error usage: outline CONSIST";
  // Seven is the length of the request word, so the name starts right behind it. It is a view into
  // c.line and is trimmed by the two loops below: "outline  Coal train \r" becomes "Coal train".
  std::string_view name = c.line.substr(c.line.find("outline") + 7);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
  viewer::ConsistOutline o;
  // An empty text means success, and only then is the outline used.
  if (std::string error = c.view.measure_consist(name, o); !error.empty()) return "error " + error;
  std::string line = "outline " + o.name + " | total " + fixed3(o.total_length) + " |";
  // The three lists run in step, one index for each car, so the offsets and the engine flags must
  // be at least as long as the lengths.
  for (std::size_t i = 0; i < o.car_lengths.size(); ++i)
    line +=
        " " + fixed3(o.car_lengths[i]) + "/" + fixed3(o.car_offsets[i]) + "/" + (o.engines[i] ? "1" : "0");
  return line;
}

std::string distance(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel::Unit* unit = f.size() == 2 ? unit_at(c.view, f[1]) : nullptr;
  if (f.size() != 2) return "error usage: distance I";
  if (!unit) return "error no unit " + std::string(f[1]);
  return "distance " + std::string(f[1]) + " " + fixed3(c.view.distance_from_player(*unit));
}

std::string near(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel::Unit* unit = f.size() == 4 ? unit_at(c.view, f[1]) : nullptr;
  const auto x = f.size() == 4 ? read_number(f[2]) : std::nullopt;
  const auto z = f.size() == 4 ? read_number(f[3]) : std::nullopt;
  // Both numbers are empty when the field count is wrong, so this test covers the count as well
  // and must come before the one on the unit.
  if (!x || !z) return "error usage: near I X Z";
  if (!unit) return "error no unit " + std::string(f[1]);
  // The request gives only the two ground axes; the point is put at height 0.
  const glm::vec3 point(static_cast<float>(*x), 0.0f, static_cast<float>(*z));
  return "near " + std::string(f[1]) + " " + fixed3(c.view.distance_to_unit(*unit, point));
}

// Each derailed car with where it lies in its tile.
std::string derail(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: derail ID";
  const viewer::DerailReport report = c.view.derail_report(*id);
  // An empty derailed list decides on "none", while the number and the positions below come from
  // the cars list.
  if (report.derailed.empty()) return "derail none";
  std::string line = "derail " + std::to_string(report.cars.size());
  for (const viewer::DerailedCar& car : report.cars)
    line += " " + std::to_string(car.car) + ":" + fixed3(car.position.x) + "," + fixed3(car.position.z);
  return line;
}

std::string dllcar(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!unit || !car) return "error usage: dllcar I CAR";
  const bool flag = c.view.dll_car_flag(static_cast<std::size_t>(*unit), *car);
  // The output is asked for apart from the flag, and only whether it is null gets printed.
  const bool output = c.view.dll_car_output(static_cast<std::size_t>(*unit), *car) != nullptr;
  return "dllcar " + std::string(f[1]) + " " + std::string(f[2]) + " flag " + (flag ? "1" : "0") +
         " output " + (output ? "1" : "0");
}

// Everything after the word and its one blank, blanks and all.
std::string safe(ProbeContext& c, const Fields&) {
  // Five covers the word and its one blank. For a bare "safe" that would be past the 4 characters,
  // where substr throws, so the start is held to the line's size and the text is empty.
  std::string_view text = c.line.substr(std::min(c.line.size(), c.line.find("safe") + 5));
  // Only the carriage return of the line end goes; blanks are part of the text to convert.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return "safe " + viewer::file_name_safe(text);
}

}  // namespace tarvelo::tools::train_probe
