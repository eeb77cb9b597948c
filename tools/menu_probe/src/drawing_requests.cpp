#include "menu_requests.h"

namespace tarvelo::tools {

std::vector<MenuRequestEntry> drawing_requests() { return {}; }

}  // namespace tarvelo::tools
