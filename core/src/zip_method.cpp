/*
 * Maps ZIP method codes to display names and back; "store" is accepted as well as "stored",
 * matching is case-sensitive, and "unknown" does not parse back.
 */
#include "tarvelo/core/zip_method.h"

namespace tarvelo::core {

std::string zip_method_name(std::uint16_t method) {
  switch (method) {
    case zip_stored:
      return "stored";
    case zip_deflate:
      return "deflate";
    case zip_zstd:
      return "zstd";
    default:
      return "unknown";
  }
}

std::optional<std::uint16_t> parse_zip_method(std::string_view text) {
  if (text == "stored" || text == "store") return zip_stored;
  if (text == "deflate") return zip_deflate;
  if (text == "zstd") return zip_zstd;
  return std::nullopt;
}

}  // namespace tarvelo::core
