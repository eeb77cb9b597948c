/*
 * Speeds trains up or down, steps them, and prints their motion, the view's counters and the
 * stations ahead. Trains are named in two ways: nudge, train and path take a train's id, while
 * stations takes an index into the view's units, and the two are not interchangeable. Nothing is
 * kept here between requests, as the state is the view's, so a nudge is followed by step and then
 * by train or counters to see what came of it.
 */
#include "probe_meeting.h"

#include <cstdio>

#include "probe_fields.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools::train_probe {
namespace {

// For precisions other than the three decimals of fixed3. The format must take exactly one double.
// Text beyond 63 characters is cut off, not written past the buffer.
std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Null for a field that does not read or an index past the end. The pointer goes into the view's
// own list, so it must not be kept once that list may change.
const viewer::TrainView::Unit* unit_at(const viewer::TrainView& view, std::string_view field) {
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
  // V is added to the speed the train has, so two equal nudges add up.
  train->add_speed(static_cast<float>(*speed));
  return "ok";
}

std::string step(ProbeContext& c, const Fields& f) {
  const auto count = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!count) return "error usage: step N";
  // Steps the trains alone, without the camera, keys or models of a whole frame. A count of 0 is
  // accepted and changes nothing.
  for (std::uint64_t i = 0; i < *count; ++i) c.view.step_trains();
  return "stepped " + std::to_string(*count);
}

std::string train(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: train ID";
  viewer::TrainView::Unit* unit = c.view.unit_of(*id);
  // A unit can be there without a train, so both are tested before the dereference below.
  if (!unit || !unit->train) return "error no such train";
  const simulation::Train& t = *unit->train;
  std::string line = "train " + std::to_string(*id) + " speed " + fixed3(viewer::first_car_speed(t));
  if (const auto front = t.front())
    line += " front " + std::to_string(front->node) + " " + fixed3(front->offset);
  else
    line += " front none";
  line += std::string(" asleep ") + (t.asleep() ? "1" : "0");
  return line + " rest " + printed("%.2f", unit->standing_time);
}

std::string counters(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: counters";
  const viewer::TrainView& v = c.view;
  return "counters joints " + std::to_string(v.joint_count) + " junctions " +
         std::to_string(v.junction_count) + " end " + (v.end_of_track ? "1" : "0") + " breaks " +
         std::to_string(v.coupler_break_count) + " derailments " + std::to_string(v.derailment_count);
}

std::string path(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: path ID NAME";
  const formats::TrackPath* found = c.view.route_path(f[2]);
  if (!found) return "error no path " + std::string(f[2]);
  // The view answers with an error text, empty on success, which done turns into "ok" or "error
  // ...".
  return done(c.view.send_train_on_path(*id, *found));
}

std::string stations(ProbeContext& c, const Fields& f) {
  // The unit is only looked up when the count is right, so a null pointer after the usage test can
  // only mean a bad index.
  const viewer::TrainView::Unit* unit = f.size() == 2 ? unit_at(c.view, f[1]) : nullptr;
  if (f.size() != 2) return "error usage: stations I";
  if (!unit) return "error no unit " + std::string(f[1]);
  const std::vector<viewer::PlaceAhead> places = c.view.stations_ahead(*unit);
  std::string line = "stations " + std::string(f[1]) + " " + std::to_string(places.size());
  for (const viewer::PlaceAhead& place : places)
    line += " | " + place.name + " at " + printed("%.1f", place.distance);
  return line;
}

}  // namespace tarvelo::tools::train_probe
