#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_tabs.h"

namespace tarvelo::game {

void draw_ace_section(Launcher&) {}

}  // namespace tarvelo::game
