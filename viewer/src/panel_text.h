#pragma once
// The panel texts pass through here; it hands back the English text until the interface text
// table takes this place.

namespace tarvelo::viewer {

inline const char* panel_text(const char* english) { return english; }

}  // namespace tarvelo::viewer
