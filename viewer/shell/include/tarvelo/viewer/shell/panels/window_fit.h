#pragma once
// Keeps the interface's windows inside the display, so a small window (720 pixels high) shows each
// of them whole: a window taller or wider than the display shrinks to it and scrolls its content.

namespace tarvelo::viewer {

// Call after the interface's frame has begun: the windows of the frame before are fitted.
void fit_windows_to_display();

}  // namespace tarvelo::viewer
