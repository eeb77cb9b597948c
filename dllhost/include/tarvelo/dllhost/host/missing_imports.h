#pragma once
// Which DLLs a 32-bit Windows DLL needs and the loader cannot find, to name them when it refuses
// the DLL with "module not found": its imports, and theirs, looked for beside the DLL, then in the
// DLL search folder (both whatever the case of their letters), then among the system's DLLs.

#include <functional>
#include <string>
#include <vector>

namespace tarvelo::dllhost {

// The imports of `file` that are nowhere, depth first, each once: the name as the import table has
// it, followed by " for " and the importing file's name when it is not `file` itself.
// `system_has` answers whether the system's loader finds a DLL of that name by itself.
std::vector<std::string> missing_imports(const std::string& file, const std::string& search_folder,
                                         const std::function<bool(const std::string&)>& system_has);

}  // namespace tarvelo::dllhost
