#include "tarvelo/core/rts_registry.h"

namespace tarvelo::core {

std::filesystem::path rts_root_from_registry() { return {}; }

}  // namespace tarvelo::core
