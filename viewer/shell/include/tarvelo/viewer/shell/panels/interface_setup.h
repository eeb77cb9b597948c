#pragma once
// The interface library (Dear ImGui) on the window: its context, settings file, fonts and the
// GLFW and WebGPU back-ends.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct GLFWwindow;
struct ImFont;
struct ImGuiContext;

namespace tarvelo::viewer {

// The settings folder's "imgui_menu.ini" for the menu's window, else "imgui.ini".
std::string imgui_ini_path(bool menu_window);

// False when a back-end could not start; call shutdown_imgui in every case. `frame_format` is the
// surface's format.
bool init_imgui(GLFWwindow* window, WGPUDevice device, WGPUTextureFormat frame_format, std::uint32_t samples,
                bool menu_window, bool hdr_frame = false);
void shutdown_imgui();
// The current context's window layout written to `path` by replacing the file whole; false when
// there is no context or the file could not be written.
bool save_interface_settings(const std::string& path);
void load_ui_fonts();
// The 20-pixel proportional font that load_ui_fonts added to the current context; null when it
// found none.
ImFont* large_font();
// The interface face at 34 and at 21 pixels, for the menu's title and its headings; null when
// load_ui_fonts found no such face.
ImFont* title_font();
ImFont* heading_font();

// The interface frame: the back-ends' frames (those that started) and the library's.
// The interface's display size stops at `pixels` a side (the surface's limit); 0 lifts it.
void limit_interface_side(float pixels);
void begin_interface_frame();
void end_interface_frame();
// A hash of the interface's last rendered draw data: equal for frames that draw the same picture.
std::uint64_t interface_draw_hash();

// The interface wants the mouse or the keyboard for itself (false without a context).
bool interface_wants_mouse();
bool interface_wants_keyboard();

// A current interface context with no window, settings file or renderer, its fonts built: for
// drawing panels off screen; with `ui_fonts` the fonts are those of load_ui_fonts, as on the
// screen. The caller destroys it.
ImGuiContext* create_headless_imgui(float width, float height, bool ui_fonts = false);

// One frame of the current context with `body` drawn in a window of `width` x `height` at the
// top left (`flags` are the window's); the texts the interface library logged meanwhile.
std::string logged_window_frame(const char* title, float width, float height, int flags,
                                const std::function<void()>& body);
// The texts the interface library logs while `body` draws, inside a frame begun by the caller.
std::string logged_text(const std::function<void()>& body);
// The lines of a logged text that hold more than blanks, without the blanks around them.
std::vector<std::string_view> logged_lines(std::string_view log);

}  // namespace tarvelo::viewer
