#pragma once
// Probe mode: how the host judges the DLLs named (or found below the folders named) on the command
// line, printed on standard output; 2 when any was refused, else 0.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::dllhost {

int probe_dlls(const std::vector<std::u16string>& arguments, std::u16string_view rts_folder);

}  // namespace tarvelo::dllhost
