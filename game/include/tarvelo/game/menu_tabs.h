#pragma once
// The drawers of the menu's window: one per tab and the ACE section of the settings tab.

namespace tarvelo::game {

class Launcher;

void draw_single_tab(Launcher& launcher);
void draw_network_tab(Launcher& launcher);
void draw_settings_tab(Launcher& launcher);
void draw_graphics_tab(Launcher& launcher);
void draw_info_tab(Launcher& launcher);
void draw_ace_section(Launcher& launcher);

}  // namespace tarvelo::game
