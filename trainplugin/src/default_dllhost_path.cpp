#include <system_error>

#include "tarvelo/trainplugin/dll_host_client.h"

namespace tarvelo::trainplugin {

std::filesystem::path default_dllhost_path() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : self.parent_path()) / "tarvelo-dllhost32";
}

}  // namespace tarvelo::trainplugin
