#pragma once
// The text of a situation file: a short header, then one section per train with its name, role,
// front and cars. Lines end in a line feed; cars are tab-separated fields.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/train/consists/train_to_place.h"
#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::viewer {

// Every Unit that stands on the track, in order; `written` counts them.
std::string situation_text(std::string_view route, std::span<const ViewUnit> units, std::size_t& written);

// The trains of the file's sections, as they are written; a section without a front or cars is
// still one.
std::vector<TrainToPlace> parse_situation(std::string_view text);

// A front offset as the file holds it: 17 significant digits, so it reads back to the same bits.
std::string situation_offset_text(double offset);

}  // namespace tarvelo::viewer
