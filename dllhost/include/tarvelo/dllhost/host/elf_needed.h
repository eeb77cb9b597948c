#pragma once
// The libraries that an ELF file names as its dependencies (DT_NEEDED), read from the file with
// every offset checked: a file that is not a 32-bit little-endian ELF, or is cut or malformed,
// names none.

#include <string>
#include <vector>

namespace tarvelo::dllhost {

std::vector<std::string> elf_needed_libraries(const std::string& path);

}  // namespace tarvelo::dllhost
