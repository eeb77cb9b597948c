#pragma once
// The host's arguments as the wide command line holds them. Under Wine the narrow arguments of main
// are in the ANSI code page, which turns most letters of a Cyrillic path into '?'; the wide command
// line keeps them as they were given.

#include <string>
#include <vector>

namespace tarvelo::dllhost {

// The arguments, program name first, split as the system splits a command line; empty in the
// Linux build and when the system cannot give them.
std::vector<std::u16string> wide_command_line();

}  // namespace tarvelo::dllhost
