/*
 * Returns the process arguments as UTF-16 in the Wine build and an empty list in other builds.
 */
#include "tarvelo/dllhost/host/command_line.h"

#ifdef TARVELO_DLLHOST_WINE
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

namespace tarvelo::dllhost {

std::vector<std::u16string> wide_command_line() {
  std::vector<std::u16string> arguments;
#ifdef TARVELO_DLLHOST_WINE
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(list[i]));
  // The whole argument array is one block, freed once its strings have been copied.
  LocalFree(list);
#endif
  return arguments;
}

}  // namespace tarvelo::dllhost
