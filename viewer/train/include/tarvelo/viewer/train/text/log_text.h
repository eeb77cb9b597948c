#pragma once
// Texts of the brake log's cells.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// Appends ", " (when the list is not empty) and the text unchanged.
void append_log_item(std::string& list, std::string_view text);
// The number with `precision` decimals, as "%.*f" gives it.
std::string fixed_text(double value, int precision);

}  // namespace tarvelo::viewer
