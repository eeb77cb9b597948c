#pragma once

#include "tarvelo/formats/stock/wagon_definition.h"

namespace tarvelo::formats {

// parse_wagon on text that is already converted, lower-cased and stripped of comments.
WagonDefinition parse_prepared_wagon(std::string_view text);

}  // namespace tarvelo::formats
