#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_tabs.h"

namespace tarvelo::game {

void Launcher::draw() {}

}  // namespace tarvelo::game
