// The menu's settings file: read, written whole as every save writes it and read back to the same
// keys, with each value taken as the menu's number, list and window-mode readers take it.

#include <tarvelo/fuzz/input.h>
#include <tarvelo/fuzz/memory_file.h>
#include <tarvelo/game/menu_settings.h>
#include <tarvelo/viewer/shell/settings/settings_store.h>

#include <cstdlib>

namespace viewer = tarvelo::viewer;
namespace game = tarvelo::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarvelo::fuzz::MemoryFile file("viewer_state.ini");
  file.assign(data, size);
  const viewer::SettingsMap settings = viewer::load_settings_file(file.path());
  if (settings != viewer::parse_settings(tarvelo::fuzz::as_text(data, size))) std::abort();
  if (viewer::parse_settings(viewer::settings_text(settings)) != settings) std::abort();
  for (const auto& [key, value] : settings) {
    (void)game::parse_int_setting(value, 0);
    (void)game::parse_float_setting(value, 0.0f);
    (void)game::split_list(value);
    (void)game::trim_blanks(value);
    (void)viewer::parse_window_mode(value);
  }
  return 0;
}
