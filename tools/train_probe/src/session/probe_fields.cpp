/*
 * Turns request fields into numbers through the shared text parsers, with none for an empty field
 * or one that does not parse.
 */
#include "session/probe_fields.h"

#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::tools::train_probe {

std::optional<std::uint32_t> read_u32(std::string_view field) { return formats::parse_uint32(field); }

std::optional<double> read_number(std::string_view field) {
  if (field.empty()) return std::nullopt;
  return formats::parse_whole_double(field);
}

}  // namespace tarvelo::tools::train_probe
