#ifdef TARVELO_DLLHOST_WINE

#include "tarvelo/dllhost/host/windows_loader.h"

#include <windows.h>

#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

namespace {

std::u16string windows_path(const std::string& path) {
  WCHAR* dos = path.empty() || path[0] != '/' ? nullptr : wine_get_dos_file_name(path.c_str());
  if (dos == nullptr) return utf8_to_wide(path);
  std::u16string text(reinterpret_cast<const char16_t*>(dos));
  HeapFree(GetProcessHeap(), 0, dos);
  return text;
}

std::u16string last_error_text() {
  const DWORD code = GetLastError();
  WCHAR* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<WCHAR*>(&buffer), 0, nullptr);
  std::u16string text;
  if (n != 0 && buffer != nullptr) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' || text.back() == u'.'))
    text.pop_back();
  if (text.empty()) text = u"error " + decimal(static_cast<std::uint32_t>(code));
  return text;
}

}  // namespace

void* load_windows_library(const std::string& path, std::u16string* error) {
  const std::u16string wide = windows_path(path);
  HMODULE module =
      LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr && error) *error = last_error_text();
  return module;
}

void* windows_export(void* module, const char* name, unsigned argument_bytes) {
  const auto m = static_cast<HMODULE>(module);
  if (FARPROC p = GetProcAddress(m, name)) return reinterpret_cast<void*>(p);
  const std::string bytes = "@" + std::to_string(argument_bytes);
  if (FARPROC p = GetProcAddress(m, ("_" + std::string(name) + bytes).c_str()))
    return reinterpret_cast<void*>(p);
  return reinterpret_cast<void*>(GetProcAddress(m, (name + bytes).c_str()));
}

void* windows_host_module() { return GetModuleHandleW(nullptr); }

void set_windows_dll_directory(const std::string& folder) {
  const std::u16string wide = windows_path(folder);
  SetDllDirectoryW(reinterpret_cast<LPCWSTR>(wide.c_str()));
}

}  // namespace tarvelo::dllhost

#endif
