/*
 * Builds an EngineDefinition from lower-cased STF text. The single properties are looked up in the
 * whole text, while the engine type and the diesel smoke values are looked up only in the given
 * range. The extension block and the diesel effects are filled into the same object by functions
 * that take it by reference. A property behind a presence test keeps its default when the text
 * lacks it.
 */
#include "tarvelo/formats/stock/engine_definition.h"

#include "stf_reader.h"

#include <algorithm>

namespace tarvelo::formats {

EngineDefinition parse_engine(std::string_view text, StfRange range) {
  EngineDefinition e;
  const StfReader file{text, {0, text.size()}};
  // Only a type block directly inside range counts; one nested in another block could belong to
  // something else.
  auto type_block = find_stf_child_block(text, "type", range);
  std::string type = type_block ? read_stf_token(text, type_block->begin, type_block->end) : std::string();
  // An unknown or missing type becomes 3.
  e.type = type == "electric" ? 0 : type == "diesel" ? 1 : type == "steam" ? 2 : 3;
  e.has_cab_view = file.has("cabview") ? 1 : 0;
  e.max_power = narrow_to_float(file.measure("maxpower"));
  e.max_force = narrow_to_float(file.measure("maxforce"));
  e.max_continuous_force = narrow_to_float(file.measure("maxcontinuousforce"));
  e.max_velocity = narrow_to_float(file.measure("maxvelocity"));
  e.sanding = narrow_to_float(file.measure("sanding"));
  e.max_current = narrow_to_float(file.number("maxcurrent"));
  if (file.has("maxsandingtime")) e.max_sanding_time = narrow_to_float(file.number("maxsandingtime"));
  e.main_reservoir_volume = narrow_to_float(file.number("airbrakesmainresvolume"));
  e.max_dynamic_brake_force = narrow_to_float(file.measure("dynamicbrakesmaximumforce"));
  // The notch count is taken from the throttle block inside the controllers block, so a numnotches
  // of another controller is not picked up.
  if (auto controllers = file.find("enginecontrollers"))
    if (auto throttle = file.inside(*controllers).find("throttle"))
      e.throttle_notches = std::max(0, saturate_to_i32(file.inside(*throttle).number("numnotches")));
  if (auto extended = file.find("engextended")) parse_locomotive_library(text, *extended, e);
  parse_diesel_effects(text, range, e);
  return e;
}

void parse_diesel_effects(std::string_view text, StfRange range, EngineDefinition& e) {
  const StfReader engine{text, range};
  e.smoke_initial_magnitude = narrow_to_float(engine.number("dieselsmokeeffectinitialmagnitude"));
  e.smoke_max_magnitude = narrow_to_float(engine.number("dieselsmokeeffectmaxmagnitude"));
  if (engine.has("dieselsmokeeffectinitialsmokerate"))
    e.smoke_initial_rate =
        std::min(1.0f, narrow_to_float(engine.number("dieselsmokeeffectinitialsmokerate")));
  // Scaled by 0.01: 250 gives 2.5, while 400 gives 4 and is cut to 3 below.
  if (engine.has("dieselsmokeeffectmaxsmokerate"))
    e.smoke_max_rate = narrow_to_float(engine.number("dieselsmokeeffectmaxsmokerate") * 0.01);
  e.smoke_initial_rate = std::min(e.smoke_initial_rate, 3.0f);
  e.smoke_max_rate = std::min(e.smoke_max_rate, 3.0f);

  auto effects = engine.find("dieselspecialeffects");
  if (!effects) return;
  const StfReader list = engine.inside(*effects);
  // Tries exhaust, then exhaust1 to exhaust16. Gaps are skipped, so the position in e.exhausts
  // follows the blocks found and not their numbers.
  for (int n = 0; n <= 16; ++n) {
    std::string name = n == 0 ? std::string("exhaust") : "exhaust" + std::to_string(n);
    auto block = list.find(name);
    if (!block) continue;
    const StfReader x = list.inside(*block);
    DieselExhaust d;
    // The block begins with seven values without names, which the cursor must take in this order:
    // three for position, three for direction, one for size. The named properties are then looked
    // up in the same block through x.
    StfValueCursor values(text, block);
    for (float& v : d.position) v = narrow_to_float(values.next_number());
    for (float& v : d.direction) v = narrow_to_float(values.next_number());
    d.size = narrow_to_float(values.next_number());
    if (x.has("colour")) d.colour = parse_hex_u32(x.first_token("colour"));
    if (x.has("density")) d.density = narrow_to_float(x.number("density"));
    if (x.has("mass")) d.mass = narrow_to_float(x.number("mass"));
    // The engine-wide values, read above, stand in for an exhaust without its own; an initial
    // magnitude of 2 gives 1.3 here.
    d.magnitude = {narrow_to_float(e.smoke_initial_magnitude * 0.65), e.smoke_max_magnitude};
    if (x.has("magnitude")) d.magnitude = x.numbers<2>("magnitude");
    d.rate = {e.smoke_initial_rate, e.smoke_max_rate};
    if (x.has("rate")) d.rate = x.numbers<2>("rate");
    if (x.has("dispersion")) d.dispersion = narrow_to_float(x.number("dispersion"));
    d.texture = x.first_token("texture");
    // The limits come after both sources, so they hold for inherited values as well as for the
    // exhaust's own. A negative second rate becomes 1, not 0.
    if (d.density < 0) d.density = 0;
    if (d.mass < 0.5f) d.mass = 0.5f;
    if (d.magnitude[0] <= 0.5f) d.magnitude[0] = 0.5f;
    if (d.magnitude[1] < 1.0f) d.magnitude[1] = 1.0f;
    if (d.rate[0] < 0) d.rate[0] = 0;
    if (d.rate[1] < 0) d.rate[1] = 1.0f;
    if (d.dispersion < 1.0f) d.dispersion = 1.0f;
    e.exhausts.push_back(std::move(d));
  }
}

}  // namespace tarvelo::formats
