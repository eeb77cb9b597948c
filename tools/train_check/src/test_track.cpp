/*
 * Builds a straight track in memory from generated text and runs a train on it, to see whether its
 * state stays finite and it comes to a stop. build_test_track parses the two texts into a network.
 * run_test_consist then does a whole run: full notch for 2400 steps, then brakes until the train
 * rests or the step limit is reached. place_test_train ends after placing and hands track, train
 * and handles to its caller.
 */
#include "tarvelo/tools/test_track.h"

#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace tarvelo::tools {

namespace {

// Must equal the 500 in the SectionSize of test_track_sections_text, or the sections would overlap
// or leave gaps.
constexpr double kSectionLength = 500;

// "%f" without the locale: a comma locale would write 500,000000 and break the track.
std::string fixed6(double value) {
  char buffer[64];
  // to_chars writes no terminating zero, so the string is built from the range that ends at r.ptr.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, r.ptr);
}

// Must be asked before fastest_car is believed: std::max(v, NaN) keeps v, so a car with a NaN
// speed would pass for one at rest.
bool finite_cars(const simulation::Train& train) {
  for (const simulation::TrainCar& c : train.cars())
    if (!std::isfinite(c.speed) || !std::isfinite(c.position) || !std::isfinite(c.brake_pipe)) return false;
  return true;
}

float fastest_car(const simulation::Train& train) {
  float v = 0;
  for (const simulation::TrainCar& c : train.cars()) v = std::max(v, std::fabs(c.speed));
  return v;
}

}  // namespace

std::string test_track_sections_text() {
  return "SIMISA@@@@@@@@@@JINX0T0t______\n"
         "TrackSections ( 1\n"
         "    TrackSection ( 1 SectionSize ( 1.5 500 ) )\n"
         ")\n"
         "TrackShapes ( 0 )\n";
}

// Node 1 is the vector node between the end nodes 2 and 3. The count must stand before the
// sections and match them; section i is placed at i * 500, so the third reads 1000.000000.
std::string test_track_database_text(size_t sections) {
  std::string text =
      "SIMISA@@@@@@@@@@JINX0T0t______\nTrackDB ( Serial ( 1 ) TrackNodes ( 3\n"
      "TrackNode ( 1 TrVectorNode ( TrVectorSections ( ";
  text += std::to_string(sections) + " ";
  for (size_t i = 0; i < sections; ++i) {
    text += "1 0 0 0 0 1 1 00 0 0 0 0 ";
    text += fixed6(double(i) * kSectionLength);
    text += " 0 0 0 ";
  }
  text +=
      ") ) TrPins ( 1 1 TrPin ( 2 1 ) TrPin ( 3 1 ) ) )\n"
      "TrackNode ( 2 TrEndNode ( 0 ) UiD ( 0 0 0 0 0 0 0 0 0 0 0 0 ) TrPins ( 1 0 TrPin ( 1 1 ) ) )\n"
      "TrackNode ( 3 TrEndNode ( 0 ) UiD ( 0 0 0 0 0 0 0 0 0 0 0 0 ) TrPins ( 1 0 TrPin ( 1 0 ) ) )\n"
      ") TrItemTable ( 0\n) )\n";
  return text;
}

std::unique_ptr<simulation::TrackNetwork> build_test_track(double length) {
  // Rounds up to whole sections: 60020 m gives 120.04, hence 121 sections or 60500 m.
  const double n = std::ceil(length / kSectionLength);
  // A length that is no number or absurd would build a text of no end.
  if (!(n >= 0) || n > 1e6) return nullptr;
  formats::TrackSections sections = formats::parse_tsection(test_track_sections_text());
  formats::TrackDatabase database = formats::parse_track_db(test_track_database_text(size_t(n)));
  if (!sections.error.empty() || !database.error.empty()) return nullptr;
  return std::make_unique<simulation::TrackNetwork>(std::move(database), std::move(sections));
}

TestRunResult run_test_consist(const std::vector<simulation::Train::CarSpec>& cars,
                               const simulation::TrainSettings& settings) {
  TestRunResult result;
  if (cars.empty()) {
    result.error = "no cars";
    return result;
  }
  // A car counts as its wagon's length plus 2 m. One 18 m car gives 20, so the train is put at 120
  // on a track of at least 60020 m.
  double length = 0;
  for (const simulation::Train::CarSpec& c : cars) length += (c.wagon ? double{c.wagon->length} : 0.0) + 2;
  const std::unique_ptr<simulation::TrackNetwork> track = build_test_track(length + 60000);
  if (!track) {
    result.error = "test track did not build";
    return result;
  }
  simulation::Train train(cars, settings);
  if (!train.put_on_track(track.get(), 1, length + 100, true, &result.error)) return result;
  result.error.clear();
  const std::shared_ptr<simulation::DriverHandles> handles =
      simulation::make_keyboard_controller(train, std::numeric_limits<uint64_t>::max());
  if (handles) {
    handles->reverser = 1;
    handles->notch = handles->notch_count;
  }
  for (int i = 0; i < 2400; ++i) {
    train.step();
    if (!finite_cars(train)) {
      result.error = "non-finite state while accelerating";
      return result;
    }
    result.top_speed = std::max(result.top_speed, double{std::fabs(train.cars()[0].speed)});
  }
  if (handles) {
    handles->notch = 0;
    handles->valve_position = 6;
    handles->independent = 4.0f;
  }
  // Steps are counted, not summed, so that 600 s is exactly 12000 of them.
  int steps = 0;
  while (fastest_car(train) > 0.01f && steps < 12000) {
    train.step();
    if (!finite_cars(train)) {
      result.error = "non-finite state while braking";
      return result;
    }
    ++steps;
  }
  // A step counts as 0.05 s: 240 steps give 12 s.
  result.stopping_time = steps * 0.05;
  // The speed is tested again, not the step count, because a train that comes to rest in step
  // 12000 has passed.
  if (fastest_car(train) > 0.01f)
    result.error = "did not stop within 600 s";
  else
    result.passed = true;
  return result;
}

// Returns nullopt, with a line on err, when track, placing or handles fail; run_test_consist goes
// on without handles, this does not. The train is given a plain pointer to the track, so the two
// must be kept together.
std::optional<PlacedTestTrain> place_test_train(const std::vector<simulation::Train::CarSpec>& cars,
                                                const simulation::TrainSettings& settings, bool realistic,
                                                double track_length, double train_length, std::ostream& err) {
  PlacedTestTrain placed;
  placed.track = build_test_track(track_length);
  placed.train = std::make_unique<simulation::Train>(cars, settings);
  if (realistic) placed.train->set_realistic_air(1);
  std::string error;
  if (!placed.track || !placed.train->put_on_track(placed.track.get(), 1, train_length + 100, true, &error)) {
    err << printf_text("cannot place the train: %s\n", placed.track ? error.c_str() : "");
    return std::nullopt;
  }
  placed.handles = simulation::make_keyboard_controller(*placed.train, std::numeric_limits<uint64_t>::max());
  if (!placed.handles) {
    err << "no engine to drive\n";
    return std::nullopt;
  }
  return placed;
}

}  // namespace tarvelo::tools
