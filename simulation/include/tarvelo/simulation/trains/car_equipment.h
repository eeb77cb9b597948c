#pragma once
// What the trains read of a car's equipment beyond its raw file values: the brake-shoe kind it
// defaults to, the main reservoir's volume, the release rate, and whether an electric engine takes
// the line.

#include "tarvelo/formats/stock/engine_definition.h"
#include "tarvelo/formats/stock/wagon_definition.h"

#include <cstdint>

namespace tarvelo::simulation {

struct CarType {
  // The wagon's own shoe kind when it names one, else composite (2) for freight, cast iron (1)
  // for other types.
  static uint8_t shoe_kind(const formats::WagonDefinition& wagon);
};

// m3: litres above 100, cubic feet otherwise; 1 when the file gives none.
float main_reservoir_volume(const formats::EngineDefinition& engine);
// What the main reservoir weighs with when the charging pipe shares it with others: as above, but
// 0 for a negative or non-finite file value.
float charging_volume(const formats::EngineDefinition& engine);
// The wagon's MaxReleaseRate in atm/s; a negative or non-finite value counts as 0, so a release
// never raises a cylinder.
float release_rate(const formats::WagonDefinition& wagon);

// The engine runs on this supply: above 0, and within one of its voltage ranges when it lists any.
bool works_on_line(const formats::EngineDefinition& engine, float supply, float voltage);

}  // namespace tarvelo::simulation
