#pragma once
// System libraries that print their own complaints on standard error while a program looks for a
// device: the sound library when there is no sound card, the Wayland client when there is no
// desktop session. Our own lines say what is missing ("sound: ..."); theirs would only bury them.

namespace tarvelo::platform {

// Turns the ALSA library's error printing off for the whole process, before the sound library
// loads it; nothing happens when the library is not installed.
void quiet_sound_library();

// Turns the Wayland client library's log off when no Wayland session can be found by name (no
// absolute XDG_RUNTIME_DIR), before a GPU or window probe loads it and connects in vain.
void quiet_window_system_probe();

}  // namespace tarvelo::platform
