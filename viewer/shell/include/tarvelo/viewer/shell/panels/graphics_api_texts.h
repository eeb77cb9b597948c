/*
 * Chooses at compile time, by `_WIN32`, one of two sets of the same three strings, so code that
 * uses them needs no platform check; a name added to one branch is needed in the other too.
 */
#pragma once
// The graphics API advice of the menu and the game's panel, naming the APIs this platform has
// (English keys of the text table).

namespace tarvelo::viewer {

#ifdef _WIN32
// The adjacent literals join into one key with nothing put between them, so the blank ending a
// piece is part of the key, and rewording it changes the key.
inline constexpr const char* graphics_api_advice =
    "Automatic: Vulkan, else DirectX 12. Try DirectX 12 if the game does not start or the screen stays "
    "black; "
    "OpenGL is for old cards, the experimental renderer may not work there.";
inline constexpr const char* graphics_api_restart_advice =
    "Takes effect after a restart. Automatic: Vulkan, else DirectX 12. OpenGL is for old cards; the "
    "experimental renderer may not work there.";
inline constexpr const char* graphics_api_not_on_opengl =
    "Not available on OpenGL: choose Vulkan or DirectX 12 (Graphics API) and restart.";
#else
inline constexpr const char* graphics_api_advice =
    "Automatic: Vulkan, else OpenGL. Try OpenGL if the game does not start or the screen stays black; the "
    "experimental renderer may not work there. DirectX 12 is there on Windows only.";
inline constexpr const char* graphics_api_restart_advice =
    "Takes effect after a restart. Automatic: Vulkan, else OpenGL. OpenGL is for old cards; the experimental "
    "renderer may not work there. DirectX 12 is there on Windows only.";
// Names Vulkan alone, as DirectX 12 is no choice in this branch.
inline constexpr const char* graphics_api_not_on_opengl =
    "Not available on OpenGL: choose Vulkan (Graphics API) and restart.";
#endif

}  // namespace tarvelo::viewer
