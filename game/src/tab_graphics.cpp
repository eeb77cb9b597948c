#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_tabs.h"

namespace tarvelo::game {

void draw_graphics_tab(Launcher&) {}

}  // namespace tarvelo::game
