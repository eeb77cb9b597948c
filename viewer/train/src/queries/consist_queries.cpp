// Consists as files and as measures: the content's consist list, where the consist dialog
// starts, and the outline of a consist for placing it.

#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// Orders and lists consist files, finds a real folder for the consist dialog by extracting a
// listed file, and measures a consist by building a temporary unit from it. The ordering ignores
// case and the first folder of a path, so "a/Foo" and "b/foo" compare as equal.
std::string sort_key(const std::string& path) {
  const std::size_t slash = path.find('/');
  return core::to_lower_ascii(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool consist_path_less(const std::string& a, const std::string& b) { return sort_key(a) < sort_key(b); }

const std::vector<std::string>& TrainModel::consist_list() { return consists.files(route.vfs().get()); }

std::filesystem::path TrainModel::consist_dialog_folder() {
  if (!route.vfs()) return {};
  std::string error;
  // The user's private folder: the shared temporary folder is open to every user.
  const std::filesystem::path extract = legacy_extract_folder(error);
  if (extract.empty()) return {};
  // The first listed file that parses and can be extracted decides the folder; files that fail are
  // passed over, and an empty path means none worked.
  for (const std::string& file : consist_list()) {
    const std::optional<core::VirtualPath> path = core::VirtualPath::parse(file);
    if (!path) continue;
    if (const std::optional<std::filesystem::path> real = route.vfs()->extract_to_file(*path, extract))
      return real->parent_path();
  }
  return {};
}

std::string TrainModel::measure_consist(std::string_view name, ConsistOutline& out) {
  Unit unit;
  WagonStore store;
  if (std::string error = make_unit_from_consist(name, unit, store); !error.empty()) return error;
  if (!unit.train || unit.train->cars().empty()) return "the consist has no cars";
  const auto cars = unit.train->cars();
  ConsistOutline outline;
  outline.name = unit.name;
  const double head = cars.front().type->length / 2.0 + cars.front().position;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const float length = cars[i].type ? cars[i].type->length : 0.0f;
    outline.car_lengths.push_back(length);
    // Distance from the train's head back to this car's front end. Two 20 m cars at positions 20
    // and 0 give a head of 30, offsets 0 and 20, and a total length of 40.
    outline.car_offsets.push_back(head - (length / 2.0 + cars[i].position));
    outline.engines.push_back(i < unit.cars.size() && unit.cars[i].engine);
  }
  outline.total_length = head + outline.car_lengths.back() / 2.0;
  // Written only on success, so a caller's outline is untouched when an error text is returned.
  out = std::move(outline);
  return {};
}

void TrainModel::remove_traffic_train(std::uint64_t train) {
  if (traffic_control) traffic_control->remove_train(train);
}

}  // namespace tarvelo::viewer
