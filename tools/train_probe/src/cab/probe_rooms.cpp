// The probe's room requests.
#include "cab/probe_rooms.h"

#include <cmath>
#include <optional>

#include "core/train_model.h"
#include "session/probe_fields.h"

namespace tarvelo::tools::train_probe {
namespace {

// Infinity and NaN are refused like unreadable text, and the value is narrowed to float only after
// that test.
std::optional<float> number(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

std::string cab_room(ProbeContext& c, const Fields& f) {
  // The field count is tested before each index, so a short request reads no absent field and
  // falls through to the usage answer.
  const auto x = f.size() == 3 ? number(f[1]) : std::nullopt;
  const auto z = f.size() == 3 ? number(f[2]) : std::nullopt;
  if (!x || !z) return "error usage: room X Z";
  const viewer::CabView* cab = c.view.viewed_cab_view();
  if (!cab) return "error no cab";
  return "room " + std::to_string(cab->rooms.room_at(*x, *z));
}

std::string cab_heard(ProbeContext& c, const Fields& f) {
  const std::optional<double> r = f.size() == 2 ? read_number(f[1]) : std::nullopt;
  // Whole numbers from -1 to the largest int pass, so the cast below is exact: 2 and 2.0 pass, 2.5
  // and -2 do not.
  if (!r || std::floor(*r) != *r || *r < -1.0 || *r > 2147483647.0) return "error usage: heard R";
  const viewer::CabView* cab = c.view.viewed_cab_view();
  if (!cab) return "error no cab";
  return "heard " + fixed3(cab->room_openness(static_cast<int>(*r), -1));
}

}  // namespace tarvelo::tools::train_probe
