#pragma once
// The RTS folder that the system's registry names for the installation. This system keeps no
// such registry, so the answer is always empty; callers keep their own search.

#include <filesystem>

namespace tarvelo::core {

std::filesystem::path rts_root_from_registry();

}  // namespace tarvelo::core
