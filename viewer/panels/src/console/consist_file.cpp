/*
 * Turns a named consist into a placement request with one car per entry, named by the bare file
 * name, and leaves the path and number for the caller to fill.
 */
#include "tarvelo/viewer/panels/console/consist_file.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/net/codec.h"

namespace tarvelo::viewer {

std::string consist_display_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The name must be longer than four bytes, so a file called just ".con" keeps its name.
  // "stock/Freight.CON" gives "Freight".
  if (name.size() > 4 && core::to_lower_utf8(name.substr(name.size() - 4)) == ".con") name.remove_suffix(4);
  return std::string(name);
}

std::optional<net::ConsolePlace> load_consist_file(const core::Vfs& vfs, std::string_view name,
                                                   std::string* error) {
  const formats::ConsistDefinition consist = formats::load_consist(vfs, name);
  if (!consist.error.empty()) {
    if (error) *error = consist.error;
    return std::nullopt;
  }
  net::ConsolePlace request;
  request.consist = net::utf8_to_utf16(consist_display_name(name));
  request.max_speed = consist.max_velocity;
  request.forward = true;
  for (const formats::ConsistDefinition::Entry& entry : consist.entries) {
    net::ConsolePlaceCar car;
    car.folder = net::utf8_to_utf16(entry.folder_as_written);
    car.file = net::utf8_to_utf16(entry.file_as_written);
    car.engine = entry.engine;
    car.flipped = entry.flip;
    car.cold = entry.cold;
    // -1 marks a car whose entry gives no hand brake percentage, which keeps it apart from a
    // written 0.
    car.hand_brake_percent = entry.has_hand_brake_percent ? entry.hand_brake_percent : -1.0f;
    request.cars.push_back(std::move(car));
  }
  // A consist that loads without an error but lists no cars still counts as a failure; `error` is
  // written only when nothing is returned.
  if (request.cars.empty()) {
    if (error) *error = "the consist has no cars";
    return std::nullopt;
  }
  return request;
}

}  // namespace tarvelo::viewer
