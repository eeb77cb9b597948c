#pragma once
// The Windows loader under Wine, for 32-bit Windows DLLs. Paths are Linux paths; the loader gets
// their Windows form (the Z: drive).

#include <string>

namespace tarvelo::dllhost {

// LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH, so the DLL's own folder is searched for what
// it needs; null with "error <number>: <the system's text>" in `error`, and when the system found
// no module, " (missing: <name>, ...)" with the DLLs it needs that are not there.
void* load_windows_library(const std::string& path, const std::string& search_folder, std::u16string* error);
// The export `name` (an entry point with `argument_bytes` bytes of arguments): by its plain name,
// then as `_name@N`, then as `name@N`, the decorations of the standard calling convention.
void* windows_export(void* module, const char* name, unsigned argument_bytes);
// The host program's module, through which the DLLs find its exports.
void* windows_host_module();
// The folder searched for DLLs after the DLL's own (SetDllDirectoryW).
void set_windows_dll_directory(const std::string& folder);

}  // namespace tarvelo::dllhost
