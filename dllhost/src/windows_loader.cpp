#ifdef TARVELO_DLLHOST_WINE

#include "tarvelo/dllhost/host/windows_loader.h"

#include <string>
#include <vector>

#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/missing_imports.h"

// After the C++ headers, whose min and max its macros would replace.
#include <windows.h>

namespace tarvelo::dllhost {

namespace {

std::u16string windows_path(const std::string& path) {
  WCHAR* dos = path.empty() || path[0] != '/' ? nullptr : wine_get_dos_file_name(path.c_str());
  if (dos == nullptr) return utf8_to_wide(path);
  std::u16string text(reinterpret_cast<const char16_t*>(dos));
  HeapFree(GetProcessHeap(), 0, dos);
  return text;
}

// "error " + the code in decimal, then ": " + the system's text of it when it has one.
std::u16string error_text(DWORD code) {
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
  const std::u16string number = u"error " + decimal(static_cast<std::uint32_t>(code));
  return text.empty() ? number : number + u": " + text;
}

// Whether the system's loader finds a DLL of this name without our folders.
bool system_has(const std::string& name) {
  const std::u16string wide = utf8_to_wide(name);
  HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return false;
  FreeLibrary(module);
  return true;
}

}  // namespace

void* load_windows_library(const std::string& path, const std::string& search_folder, std::u16string* error) {
  const std::u16string wide = windows_path(path);
  HMODULE module =
      LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module != nullptr || error == nullptr) return module;
  const DWORD code = GetLastError();
  *error = error_text(code);
  // The file is there, so what is not found is a DLL it needs: the user can get that one.
  if (code == ERROR_MOD_NOT_FOUND) {
    const std::vector<std::string> missing = missing_imports(path, search_folder, system_has);
    for (std::size_t i = 0; i < missing.size(); ++i)
      *error += (i == 0 ? u" (missing: " : u", ") + utf8_to_wide(missing[i]);
    if (!missing.empty()) *error += u")";
  }
  return nullptr;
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
