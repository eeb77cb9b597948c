/*
 * Reports the parts and width of a car's exterior, first running the details request on the same
 * unit and car so that the train model has that exterior to give.
 */
#include "cars/probe_outside.h"

#include "cars/probe_details.h"
#include "core/train_model.h"
#include "session/probe_fields.h"

namespace tarvelo::tools::train_probe {

std::string outside(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!unit || !car) return "error usage: outside I K";
  // The frames' models hold no shape: the details request reads the car's exterior first.
  const Fields read{"details", f[1], f[2]};
  // Finding the text at position 0 is a prefix test. Other answers, such as "details pending" or
  // an error, are passed on as they are, so the indexes used below have already been checked
  // against the unit and car lists.
  if (const std::string answer = details(c, read); answer.rfind("details rail ", 0) != 0) return answer;
  const std::optional<viewer::CarOutside> found =
      c.view.car_outside(static_cast<std::size_t>(*unit), static_cast<std::size_t>(*car), false);
  if (!found) return "outside 0";
  const formats::ExteriorDetails& d = *found->details;
  return "outside 1 ladders " + std::to_string(d.ladders.size()) + " planes " +
         std::to_string(d.planes.size()) + " doors " + std::to_string(d.doors.size()) + " width " +
         fixed3(found->width);
}

}  // namespace tarvelo::tools::train_probe
