// A situation's text from the Units on the track.
#include <locale>
#include <sstream>

#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/train/situations/situation_text.h"

namespace tarvelo::viewer {
namespace {

// Names come from consists and the server: a line break in one would start lines of its own
// (a "role=" that the reader takes), and a tab in a car field would shift the fields after it.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

std::string one_field(std::string_view text) {
  std::string field = one_line(text);
  for (char& c : field)
    if (c == '\t') c = ' ';
  return field;
}

}  // namespace

std::string situation_offset_text(double offset) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << offset;
  return out.str();
}

std::string situation_text(std::string_view route, std::span<const ViewUnit> units, std::size_t& written) {
  written = 0;
  std::string text =
      "# tarvelo situation: the trains on the route as they stood\nversion=1\nroute=" + one_line(route) +
      "\n";
  for (const ViewUnit& unit : units) {
    if (!unit.train) continue;
    const std::optional<simulation::TrackTraveller> front = unit.train->front();
    if (!front || !unit.train->network()) continue;
    text += "\n[train]\nname=" + one_line(unit.name) + "\nrole=" + train_role_word(unit.role) +
            "\nfront=" + std::to_string(front->node) + " " + situation_offset_text(front->offset) + " " +
            (front->forward ? "1" : "0") + "\n";
    const std::span<const simulation::Train::Car> train_cars = unit.train->cars();
    for (std::size_t i = 0; i < unit.cars.size(); ++i) {
      const ViewCar& car = unit.cars[i];
      text += "car=" + one_field(car.folder) + "\t" + one_field(car.file) + "\t" + (car.engine ? "1" : "0") +
              "\t" + (car.flipped ? "1" : "0") + "\t" + std::to_string(car.uid);
      if (i < train_cars.size()) {
        const auto kind = [&](std::size_t bogie) {
          return formats::brake_shoe_kind_name(
              static_cast<formats::BrakeShoeKind>(train_cars[i].shoe_kind[bogie]));
        };
        text += std::string("\t") + kind(0) + "," + kind(1);
      }
      text += "\n";
    }
    ++written;
  }
  return text;
}

}  // namespace tarvelo::viewer
