#pragma once
// Reads the walkable geometry of a cab (interiorgeometryinfo) into the interior record.

#include "tarvelo/formats/cabs/cab_interior.h"

namespace tarvelo::formats {

void read_interior_geometry(const TextBlock& esd_interior, InteriorDetails& details);

}  // namespace tarvelo::formats
