/*
 * Turns a code address into text for the crash report, as module file name and offset from the
 * module's base. Under Wine the Windows loader is asked first; an empty answer passes the address
 * on to dladdr. If that knows no module either, the bare address is the result.
 */
#include "tarvelo/dllhost/host/code_address.h"

#include <dlfcn.h>
#ifdef TARVELO_DLLHOST_WINE
#include <windows.h>
#endif
#include <unistd.h>

#include <string_view>

#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The loader names the program itself with an empty path.
std::string program_file() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminator, so the length comes from n; a failure returns -1 and gives an
  // empty name.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

#ifdef TARVELO_DLLHOST_WINE
// The module that the Windows loader knows at the address, as file name and offset; empty for
// none (the stand-ins that dlopen loaded).
std::u16string describe_windows_address(std::uintptr_t address) {
  HMODULE module = nullptr;
  // The flags make the second argument an address instead of a name and leave the reference count
  // alone, so no FreeLibrary has to follow.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(address), &module) ||
      module == nullptr)
    return {};
  WCHAR buffer[260] = {};
  const DWORD n = GetModuleFileNameW(module, buffer, 260);
  // On failure n is 0, and the text then consists of the offset alone.
  std::u16string path(reinterpret_cast<const char16_t*>(buffer), n);
  const std::size_t slash = path.find_last_of(u"\\/");
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  return path + u"+0x" +
         hex_digits(static_cast<std::uint32_t>(address - reinterpret_cast<std::uintptr_t>(module)));
}
#endif

}  // namespace

std::u16string describe_code_address(std::uintptr_t address) {
#ifdef TARVELO_DLLHOST_WINE
  if (std::u16string text = describe_windows_address(address); !text.empty()) return text;
#endif
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(address), &info) == 0 || info.dli_fbase == nullptr)
    return code_text(static_cast<std::uint32_t>(address));
  std::string path = info.dli_fname ? info.dli_fname : "";
  if (path.empty()) path = program_file();
  const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  // The offset does not depend on where the module was loaded: base 0x10000000 and address
  // 0x10001234 give 0x1234.
  return utf8_to_wide(file_name(path)) + u"+0x" + hex_digits(static_cast<std::uint32_t>(address - base));
}

}  // namespace tarvelo::dllhost
