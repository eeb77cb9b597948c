#pragma once
// The DLLs that a 32-bit Windows DLL imports, in the order of its import table, read from the file
// with every offset checked: a file that is no PE32 image, or is cut or malformed, names none.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::dllhost {

std::vector<std::string> pe_imported_libraries(const std::string& path);
// The same of the file's bytes.
std::vector<std::string> pe_image_imports(std::string_view image);

}  // namespace tarvelo::dllhost
