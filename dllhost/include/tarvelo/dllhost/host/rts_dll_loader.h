#pragma once
// Loading an RTS DLL: the library itself with the dependencies the system's loader cannot find
// (from the DLL's own folder, then from the DLL search folder), its entry points, the answers of
// its _DLLVersion, and its _InitRTSLibrary. The Linux stand-ins: dlopen of the absolute path,
// dlsym of the exported names with their underscore, the loader's message in place of the system
// error text, and dlopen(NULL) as the host program's module handle. The Wine build loads 32-bit
// Windows DLLs with the Windows loader (the exports also by their "@N" names) and still the
// stand-ins with dlopen.

#include <string>
#include <string_view>
#include <vector>

#include <tarvelo/dllhost/requests.h>

#include "tarvelo/dllhost/host/dll_record.h"

namespace tarvelo::dllhost {

class DllSession;

// Loads the DLL, looks up its exports and asks its 21 version slots; false with the reason in the
// record's error text (and the record switched off). With `export_names`, the names of the
// optional entry points found are appended to it, separated by blanks.
bool load_rts_dll(DllRecord& dll, std::u16string_view path, std::u16string* export_names = nullptr);

// Calls _InitRTSLibrary with the host's module handle and the record; false when it returned
// false (the DLL is then switched off and a line written) or faulted (reported as a crash).
bool init_rts_library(DllSession& session, DllRecord& dll);

// One entry of the load reply for a DLL name, loading the DLL on first use; an empty name and a
// name already in the reply (the same code units) add nothing.
void add_loaded_dll_entry(std::vector<LoadedDll>& reply, DllSession& session, std::u16string_view name);

// The folder where dependencies are looked for after the DLL's own; empty leaves it as it is.
void set_dll_directory(std::u16string_view folder);
const std::u16string& dll_search_directory();

// The handle through which a DLL finds the host's exports: the program's Windows module for a
// Windows DLL, its dlopen handle for a Linux stand-in.
void* host_module();
void* host_module_for(const DllRecord& dll);

}  // namespace tarvelo::dllhost
