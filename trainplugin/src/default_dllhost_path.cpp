/*
 * Locates the 32-bit DLL host beside the running program, whatever the working directory is.
 */
#include <tarvelo/platform/executable_path.h>

#include "tarvelo/trainplugin/dll_host_client.h"

namespace tarvelo::trainplugin {

std::filesystem::path default_dllhost_path() {
  return platform::executable_path().parent_path() / "tarvelo-dllhost32";
}

}  // namespace tarvelo::trainplugin
