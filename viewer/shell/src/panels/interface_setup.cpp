/*
 * Runs the life of the interface: init_imgui creates the context, reads the saved layout, loads
 * fonts and starts the GLFW and WebGPU backends, and shutdown_imgui takes them down again. Between
 * the two, each frame is opened by begin_interface_frame and closed by end_interface_frame. The
 * settings path, backend flags and size limit are shared by these functions, so they serve one
 * interface at a time. Other functions set up a context without a window and turn drawn output
 * into a hash or into lines of text.
 */
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/screen_message_area.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "tarvelo/platform/replace_file.h"
#include "tarvelo/renderer/overlays/imgui_webgpu_backend.h"
#include "tarvelo/viewer/shell/panels/window_fit.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

namespace {

// Kept while the context exists: the library holds the pointer.
std::string ini_path;
// One flag for each backend, so that shutdown_imgui after a half-failed start stops only what came
// up.
bool glfw_backend = false;
bool webgpu_backend = false;
float largest_side = 0.0f;  // 0: no limit

// Latin-1, Cyrillic, punctuation and the numero sign.
constexpr ImWchar glyph_ranges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2010, 0x205E, 0x2116, 0x2116, 0};

// The large font is found again by its name, so that no pointer outlives its context.
constexpr char kLargeFontName[] = "large proportional";
constexpr char kTitleFontName[] = "menu title";
constexpr char kHeadingFontName[] = "menu heading";

// Gives null without a context, and also when none of the files listed for that font could be
// loaded; callers have to allow for it.
ImFont* font_named(const char* name) {
  if (!ImGui::GetCurrentContext()) return nullptr;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
    if (std::strcmp(font->GetDebugName(), name) == 0) return font;
  return nullptr;
}

// The order of paths is the order of preference: the first regular file that ImGui can load wins,
// and null means that none did.
ImFont* first_font(std::initializer_list<const char*> paths, float size, const char* name = nullptr) {
  for (const char* path : paths) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    ImFontConfig config;
    // A name longer than config.Name would be cut here, and font_named would no longer find it.
    if (name) std::snprintf(config.Name, sizeof config.Name, "%s", name);
    if (ImFont* font = ImGui::GetIO().Fonts->AddFontFromFileTTF(path, size, &config, glyph_ranges))
      return font;
  }
  return nullptr;
}

}  // namespace

std::string imgui_ini_path(bool menu_window) {
  return (settings_folder_cached() / (menu_window ? "imgui_menu.ini" : "imgui.ini")).string();
}

// The order matters: ImGui uses the first font added as its default, so the monospaced one is
// loaded before the named ones. AddFontDefault fills that place if no file is found.
void load_ui_fonts() {
  if (!first_font({"C:/Windows/Fonts/consola.ttf", "C:/Windows/Fonts/lucon.ttf", "C:/Windows/Fonts/cour.ttf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                  15.0f))
    ImGui::GetIO().Fonts->AddFontDefault();
  first_font({"C:/Windows/Fonts/arial.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}, 20.0f,
             kLargeFontName);
  // A font missing here has no built-in replacement, and title_font or heading_font then returns
  // null.
  for (const auto& [size, name] : {std::pair{34.0f, kTitleFontName}, std::pair{21.0f, kHeadingFontName}})
    first_font({"C:/Windows/Fonts/seguisb.ttf", "C:/Windows/Fonts/segoeui.ttf", "C:/Windows/Fonts/arial.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
               size, name);
}

ImFont* large_font() { return font_named(kLargeFontName); }
ImFont* title_font() { return font_named(kTitleFontName); }
ImFont* heading_font() { return font_named(kHeadingFontName); }

// False means that at least one backend failed. The context exists even then, so shutdown_imgui
// still has work to do.
bool init_imgui(GLFWwindow* window, WGPUDevice device, WGPUTextureFormat frame_format, std::uint32_t samples,
                bool menu_window, bool hdr_frame) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ini_path = imgui_ini_path(menu_window);
  // The library would write its file in place, which a kill in the middle leaves empty: it is
  // read here and written whole by save_interface_settings instead.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::LoadIniSettingsFromDisk(ini_path.c_str());
  ImGui::StyleColorsDark();
  load_ui_fonts();
  // With false the backend installs no GLFW callbacks of its own; input events have to be
  // forwarded to it from the window's callbacks.
  glfw_backend = ImGui_ImplGlfw_InitForOther(window, false);
  renderer::ImguiWebgpuSetup setup;
  setup.device = device;
  setup.frames_in_flight = 3;
  setup.target_format = frame_format;
  // With the HDR frame the interface has a pass of its own after the tone curve, without depth.
  setup.depth_format = hdr_frame ? WGPUTextureFormat_Undefined : WGPUTextureFormat_Depth32Float;
  // Sample count and depth format must match the pass the interface is drawn in. With samples at 4
  // the shared pass gets 4 and a depth format, the HDR frame 1 and none.
  setup.sample_count = hdr_frame ? 1 : samples;
  std::string error;
  webgpu_backend = renderer::imgui_webgpu_init(setup, error);
  if (!webgpu_backend && !error.empty()) std::fprintf(stderr, "imgui: %s\n", error.c_str());
  return glfw_backend && webgpu_backend;
}

bool save_interface_settings(const std::string& path) {
  if (!ImGui::GetCurrentContext()) return false;
  // With no IniFilename the library only raises this flag and leaves clearing it to the
  // application; left set, it would cause a write on every frame. Clearing it before the write
  // also means that a failed save is not repeated until the flag is raised again.
  ImGui::GetIO().WantSaveIniSettings = false;
  std::size_t size = 0;
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  return platform::replace_file(path, std::string_view(text, size));
}

void shutdown_imgui() {
  if (!ImGui::GetCurrentContext()) return;
  // Saving and both backend shutdowns need the live context, so DestroyContext comes last. A
  // second call finds no context and returns at once.
  if (!ini_path.empty()) save_interface_settings(ini_path);
  if (webgpu_backend) renderer::imgui_webgpu_shutdown();
  if (glfw_backend) ImGui_ImplGlfw_Shutdown();
  webgpu_backend = glfw_backend = false;
  ImGui::DestroyContext();
}

void limit_interface_side(float pixels) { largest_side = pixels; }

void begin_interface_frame() {
  // The platform backend sets DisplaySize here, so the limit has to be applied after it and before
  // NewFrame reads the size.
  if (glfw_backend) ImGui_ImplGlfw_NewFrame();
  // The interface draws into the surface, which stops at the device's largest texture side.
  if (ImGuiIO& io = ImGui::GetIO(); largest_side > 0.0f) {
    // DisplaySize is in window units, the limit in pixels: a limit of 8192 at scale 2 allows 4096
    // units. The lower bound of 1 also keeps a zero scale out of the division.
    io.DisplaySize.x =
        std::min(io.DisplaySize.x, largest_side / std::max(io.DisplayFramebufferScale.x, 1.0f));
    io.DisplaySize.y =
        std::min(io.DisplaySize.y, largest_side / std::max(io.DisplayFramebufferScale.y, 1.0f));
  }
  if (webgpu_backend) renderer::imgui_webgpu_new_frame();
  ImGui::NewFrame();
  fit_windows_to_display();
  discard_posted_screen_messages();  // what was posted outside a frame is not shown in this one
}

void end_interface_frame() {
  // Messages posted during the frame must be drawn before Render, which closes it.
  draw_posted_screen_messages();
  ImGui::Render();
  if (ImGui::GetIO().WantSaveIniSettings && !ini_path.empty()) save_interface_settings(ini_path);
}

// Lets two frames be compared without reading pixels. Texture ids are part of the hash, so equal
// pictures may differ in it if their textures have other ids; 0 is returned when there is no draw
// data.
std::uint64_t interface_draw_hash() {
  const ImDrawData* data = ImGui::GetCurrentContext() ? ImGui::GetDrawData() : nullptr;
  if (!data) return 0;
  std::uint64_t hash = 1469598103934665603ull;
  const auto add = [&](const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // Each byte is mixed in by xor and multiplication; the unsigned product wraps, and the order
    // of the bytes counts.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  add(&data->DisplaySize, sizeof data->DisplaySize);
  for (const ImDrawList* list : data->CmdLists) {
    add(list->VtxBuffer.Data, std::size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    add(list->IdxBuffer.Data, std::size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : list->CmdBuffer) {
      add(&command.ClipRect, sizeof command.ClipRect);
      const ImTextureID texture = command.GetTexID();
      add(&texture, sizeof texture);
      add(&command.ElemCount, sizeof command.ElemCount);
    }
  }
  return hash;
}

bool interface_wants_mouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

bool interface_wants_keyboard() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard; }

// The caller owns the context and has to destroy it.
ImGuiContext* create_headless_imgui(float width, float height, bool ui_fonts) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  if (ui_fonts) load_ui_fonts();
  // No platform backend runs here to fill in the size and the time step, which NewFrame needs.
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asked for its side effect: it builds the font atlas, and the returned pixels are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  return context;
}

// Call it inside a frame with a window open, since only widgets drawn by body are logged.
std::string logged_text(const std::function<void()>& body) {
  ImGui::LogToBuffer();
  body();
  // Copied before LogFinish, which empties the buffer.
  std::string text = GImGui->LogBuffer.c_str();
  ImGui::LogFinish();
  return text;
}

// Runs a whole frame of its own, so it must not be called between another NewFrame and Render.
std::string logged_window_frame(const char* title, float width, float height, int flags,
                                const std::function<void()>& body) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin(title, nullptr, flags);
  std::string text = logged_text(body);
  ImGui::End();
  ImGui::Render();
  return text;
}

// The views point into log, whose text must outlive them. " a\r\n\n b" gives "a" and "b": blank
// lines are dropped.
std::vector<std::string_view> logged_lines(std::string_view log) {
  std::vector<std::string_view> lines;
  while (!log.empty()) {
    const std::size_t end = std::min(log.find('\n'), log.size());
    std::string_view line = log.substr(0, end);
    // Steps over the newline too; the last line may have none, hence the bound.
    log.remove_prefix(std::min(end + 1, log.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\r')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace tarvelo::viewer
