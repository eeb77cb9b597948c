#pragma once
// The drawers of the menu's window: one per tab, into the height the window gives it, and the ACE
// section of the settings tab.

namespace tarvelo::game {

class Launcher;

void draw_single_tab(Launcher& launcher, float height);
void draw_network_tab(Launcher& launcher, float height);
void draw_settings_tab(Launcher& launcher, float height);
void draw_graphics_tab(Launcher& launcher, float height);
void draw_info_tab(Launcher& launcher, float height);
void draw_ace_section(Launcher& launcher);

}  // namespace tarvelo::game
