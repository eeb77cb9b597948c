#pragma once
// Where an address lies, for the crash lines: the file name of its module and the offset from the
// module's start ("crash_read.dll+0x4F2"), or the bare address when no module holds it.

#include <cstdint>
#include <string>

namespace tarvelo::dllhost {

std::u16string describe_code_address(std::uintptr_t address);

}  // namespace tarvelo::dllhost
