#pragma once
// The text conversions of the DLL bridge. Both take anything: nothing is replaced or refused, so a
// text goes to the DLLs and back as near to its bytes as the encodings allow.

#include <string>
#include <string_view>

namespace tarvelo::trainplugin {

// Surrogate pairs are joined; a lone surrogate (and 0) is written as its own value.
std::string utf16_to_utf8(std::u16string_view units);

// Lead bytes decide the length and continuation bytes are taken as they are; a cut sequence's
// lead byte, like a stray continuation byte, stands for itself (U+0080 to U+00FF).
std::u16string utf8_to_utf16(std::string_view bytes);

}  // namespace tarvelo::trainplugin
