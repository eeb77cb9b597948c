// The inspector's labels of object kinds and light materials, and its trimming of typed text.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// The table is indexed by the kind's number, so the order of its entries matters: 0 gives
// "object", 6 "ground texture" and 10 "road traffic". A kind of 11 or more gives "?" instead of
// reading past the end.
const char* world_object_kind_label(std::uint32_t kind) {
  static constexpr const char* labels[] = {"object",         "track",      "catenary mast",  "obstacle",
                                           "signal",         "speed post", "ground texture", "forest",
                                           "level crossing", "pickup",     "road traffic"};
  if (kind >= std::size(labels)) return "?";
  return tr(labels[kind]);
}

// A value without a name of its own is shown as its number, so -10 comes out as "-10".
// draw_materials prints both the current and the previous light through this.
std::string light_material_label(std::int32_t light) {
  switch (light) {
    case -12:
      return tr("dark shade");
    case -11:
      return tr("half bright");
    case -9:
      return tr("circumference");
    case -8:
      return "FullBright";
    case -7:
      return tr("shiny 750");
    case -6:
      return tr("shiny 25");
    case -5:
      return tr("normal");
    case -1:
      return tr("vertex colour");
    default:
      return std::to_string(light);
  }
}

// Blanks inside the text stay: for " a b " first is 1 and last is 3, so three characters, "a b",
// are kept. Text of blanks alone gives an empty string.
std::string trim_copy(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace tarvelo::viewer
