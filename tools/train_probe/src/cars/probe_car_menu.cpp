// The probe's car menu requests.
#include "cars/probe_car_menu.h"

#include <cinttypes>
#include <cstdio>
#include <numbers>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::tools::train_probe {
namespace {

// KIND ID CAR END from field 1 on: kind and end are 0 or 1.
std::optional<viewer::CarPart> read_part(const Fields& f) {
  // The count includes the request word itself, so four arguments make five fields.
  if (f.size() != 5) return std::nullopt;
  const auto kind = read_u32(f[1]);
  const auto train = read_u64(f[2]);
  const auto car = read_u64(f[3]);
  const auto end = read_u32(f[4]);
  // The ranges are tested on the 32-bit values before they are cut to bytes; a kind of 257 would
  // otherwise become 1 and pass as a valid part.
  if (!kind || *kind > 1 || !train || !car || !end || *end > 1) return std::nullopt;
  viewer::CarPart part;
  part.kind = static_cast<std::uint8_t>(*kind);
  part.train = *train;
  part.car = *car;
  part.end = static_cast<std::uint8_t>(*end);
  return part;
}

// Finds a car by train id and car index in fields 1 and 2. Null stands for unreadable fields, an
// unknown train and an index past the last car alike. The pointer leads into the train's own car
// list, so it must not be kept once that list may change.
const simulation::TrainCar* train_car(viewer::TrainModel& view, const Fields& f) {
  const auto train = f.size() >= 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() >= 3 ? read_u64(f[2]) : std::nullopt;
  if (!train || !car) return nullptr;
  const simulation::Train* found = view.train_by_id(*train);
  return found && *car < found->cars().size() ? &found->cars()[*car] : nullptr;
}

}  // namespace

// Asks the train model directly, so no menu has to be open. Each item is written as [ACTION
// LABEL], the brackets keeping labels with spaces apart.
std::string items(ProbeContext& c, const Fields& f) {
  const std::optional<viewer::CarPart> part = read_part(f);
  if (!part) return "error usage: items KIND ID CAR END";
  const std::vector<viewer::CarMenuItem> list = c.view.car_menu_actions(*part);
  std::string line = "items " + std::to_string(list.size());
  for (const viewer::CarMenuItem& item : list)
    line += " [" + std::to_string(item.action) + " " + item.label + "]";
  return line;
}

std::string menu(ProbeContext& c, const Fields& f) {
  const std::optional<viewer::CarPart> part = read_part(f);
  if (!part) return "error usage: menu KIND ID CAR END";
  // The part is handed on without looking the train or car up, so "ok" means only that the fields
  // were readable.
  c.view.car_menu.open(part->kind, part->train, part->car, part->end);
  return "ok";
}

std::string choose(ProbeContext& c, const Fields& f) {
  const auto action = f.size() == 2 ? read_u32(f[1]) : std::nullopt;
  if (!action) return "error usage: choose A";
  // The choice is made first and then passed on at once with the model and the context camera's
  // eye, so this request does not wait for a frame to do it.
  c.view.car_menu.choose(static_cast<std::int32_t>(*action));
  c.view.car_menu.pass(c.view, c.camera.eye());
  return "ok";
}

std::string menupick(ProbeContext& c, const Fields& f) {
  std::optional<double> v[5];
  // With a field count other than six the loop never runs, the values stay empty and the check
  // below answers with the usage line.
  for (std::size_t i = 0; i < 5 && f.size() == 6; ++i) v[i] = read_number(f[i + 1]);
  for (const std::optional<double>& x : v)
    if (!x) return "error usage: menupick X Y Z YAW PITCH";
  // A camera made for this request alone, so the pick leaves the context's camera where it is.
  viewer::ViewerCamera camera;
  camera.flying = true;
  camera.fly_position = glm::vec3(float(*v[0]), float(*v[1]), float(*v[2]));
  camera.yaw = float(*v[3]);
  camera.pitch = float(*v[4]);
  // The angle is pi/3, 60 degrees, and the shape 16:9. Both are fixed, so the same five numbers
  // give the same matrix whatever the window's size.
  const glm::mat4 projection =
      viewer::reverse_depth_projection(std::numbers::pi_v<float> / 3, 16.0f / 9.0f, 0.1f, 10000.0f);
  c.view.car_menu.pick(c.view, camera.eye(), projection * camera.view_matrix(), glm::vec2(0.0f));
  return "ok";
}

std::string menutext(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: menutext";
  return "car menu: " + c.view.car_menu.report(c.view);
}

std::string setflags(ProbeContext& c, const Fields& f) {
  constexpr const char* usage = "error usage: setflags ID CAR KIND BITS 0|1";
  if (f.size() != 6) return usage;
  const auto train = read_u64(f[1]);
  const auto car = read_u64(f[2]);
  const auto kind = read_u32(f[3]);
  const auto bits = read_u32(f[4]);
  // KIND and BITS are tested before the casts to a byte below, where 256 would turn into 0. The
  // last field must be exactly 0 or 1.
  if (!train || !car || !kind || *kind > 4 || !bits || *bits > 255 || (f[5] != "0" && f[5] != "1"))
    return usage;
  // The train is looked up here because train_car gives a const car, while the flags are set
  // through the train.
  simulation::Train* found = c.view.train_by_id(*train);
  if (!found || *car >= found->cars().size())
    return "error no car " + std::string(f[1]) + " " + std::string(f[2]);
  found->set_car_flags(*car, static_cast<std::uint8_t>(*kind), static_cast<std::uint8_t>(*bits), f[5] == "1");
  return "ok";
}

std::string carstate(ProbeContext& c, const Fields& f) {
  if (f.size() != 3) return "error usage: carstate ID CAR";
  const simulation::TrainCar* car = train_car(c.view, f);
  if (!car) return "error no car " + std::string(f[1]) + " " + std::string(f[2]);
  char text[200];
  // The braces give the variable arguments the exact types that %u and %.2f read, and refuse a
  // narrowing conversion at build time.
  std::snprintf(text, sizeof text, " level %.2f shoes %u/%u wear %.2f/%.2f distributor %u/%u/%u",
                double{car->hand_brake}, unsigned{car->shoe_kind[0]}, unsigned{car->shoe_kind[1]},
                double{car->shoes[0].burn}, double{car->shoes[1].burn}, unsigned{car->distributor[0]},
                unsigned{car->distributor[1]}, unsigned{car->distributor[2]});
  return "carstate " + std::string(f[1]) + " " + std::string(f[2]) + text;
}

std::string repair(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: repair";
  const std::optional<viewer::CouplingRepair>& r = c.view.car_menu.repair();
  // An empty optional means that no repair is held, which is an answer and not an error.
  if (!r) return "repair none";
  char text[120];
  std::snprintf(text, sizeof text, "repair %" PRIu64 " %" PRIu64 " %u %.1f", r->train, r->car,
                unsigned{r->end}, double{r->seconds_left});
  return text;
}

std::string cargo(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: cargo";
  char time[32];
  std::snprintf(time, sizeof time, "cargo %.1f ", double{c.view.car_menu.cargo_time()});
  std::string text = c.view.car_menu.cargo_text();
  // Keeps the answer on one line: "A\nB" becomes "A / B". The search goes on three characters
  // later, just past the inserted separator.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
    text.replace(at, 1, " / ");
  return time + text;
}

}  // namespace tarvelo::tools::train_probe
