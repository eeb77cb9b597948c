#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_tabs.h"

namespace tarvelo::game {

void draw_info_tab(Launcher&) {}

}  // namespace tarvelo::game
