#pragma once
// Comparison of UTF-16 texts without regard to case, as the host compares DLL paths and names:
// A-Z, the Latin-1 capitals U+00C0-U+00DE (but U+00D7) and the Cyrillic capitals U+0400-U+042F
// fold to their small letters, the same letters the content file system folds.

#include <string_view>

namespace tarvelo::dllhost {

char16_t fold_case(char16_t unit);
bool equal_ignoring_case(std::u16string_view a, std::u16string_view b);

}  // namespace tarvelo::dllhost
