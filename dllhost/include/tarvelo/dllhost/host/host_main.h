#pragma once
// The entry of tarvelo-dllhost32: serve mode for the simulator, probe mode for a user at a
// console. Exit codes: 0 served to the end or probed without a refusal, 1 usage printed, 2 a DLL
// refused by the probe, 3 the objects to serve cannot be opened.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::dllhost {

inline constexpr std::string_view USAGE =
    "tarvelo-dllhost32 --probe <dll|folder>... [--rts <RTS folder>]\n"
    "tarvelo-dllhost32 --serve <name> --parent <pid>\n";

// The arguments as UTF-16 texts, the program's name first; under Wine the wide command line is
// taken in their place.
int main(const std::vector<std::u16string>& arguments);

// A process id as the C library's wcstoul reads it in base 10: blanks, a sign, digits, and
// whatever follows ignored; 0 without digits, all ones past 32 bits.
std::uint32_t parse_process_id(std::u16string_view text);

}  // namespace tarvelo::dllhost
