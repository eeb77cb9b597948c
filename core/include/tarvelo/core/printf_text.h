#pragma once
// printf-style formatting into a text of whatever length the values need: names from consists,
// paths and the server are never cut, and the compiler checks each format against its values.

#include <string>

namespace tarvelo::core {

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarvelo::core
