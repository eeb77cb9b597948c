#pragma once
// The demo root that the probe's tests copy and change: its engine naming drive.dll and a cab
// with seven switches.
#include <filesystem>
#include <string>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/demo/dll_cab_content.h"

namespace tarvelo::tools::testing {

inline const demo::ScratchDemoRoot& demo() {
  static const demo::ScratchDemoRoot root("dll_probe_tests");
  return root;
}

inline constexpr const char* kLoco = demo::kDllLoco;

// A copy of the demo root whose engine names drive.dll and the seven-switch cab.
inline std::filesystem::path root_with_dll_cab(const std::string& name) {
  const std::filesystem::path root = demo().copy(name);
  demo::write_dll_cab(root);
  return root;
}

}  // namespace tarvelo::tools::testing
