#pragma once
// dlopen with the search rules of the DLLs' own platform: a library that the system's loader
// cannot find for a DLL is taken from the DLL's folder first, then from the search folder, and a
// file name matches there whatever its letter case.

#include <string>

namespace tarvelo::dllhost {

// The handle of the library at the absolute `path`, or null with the loader's message in `error`.
void* open_library(const std::string& path, const std::string& search_folder, std::string* error);

// The address of `name` when the library itself exports it (not one of its dependencies).
void* own_export(void* library, const char* name);

// `path` with each missing component replaced by the one entry of its folder that has the same name
// ignoring case (the first in name order when several do); `path` unchanged when it exists or no
// such entry is found. Backslashes count as separators.
std::string resolve_ignoring_case(const std::string& path);

}  // namespace tarvelo::dllhost
