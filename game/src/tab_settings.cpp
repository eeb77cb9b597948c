#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_tabs.h"

namespace tarvelo::game {

void draw_settings_tab(Launcher&) {}

}  // namespace tarvelo::game
