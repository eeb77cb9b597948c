#include "menu_requests.h"

namespace tarvelo::tools {

std::vector<MenuRequestEntry> state_requests() { return {}; }

}  // namespace tarvelo::tools
