#pragma once
// The SIMIS envelope of route text files. RTS tools may store a text file compressed ("SIMISA@F",
// the inflated size, then one zlib stream), or in binary form; the text readers inflate the first
// and refuse the second, so that neither reads as an empty file that reports success.

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {

// Inflated bodies beyond this size are refused before anything is allocated.
inline constexpr size_t kMaxInflatedSimisText = size_t{512} << 20;

enum class SimisTextEnvelope { Plain, Compressed, CompressedUtf16, Binary };

SimisTextEnvelope classify_simis_text(std::string_view bytes);

// The bytes that the text conversion should see: the input itself for plain files (stored in
// out), the inflated body of a compressed one (a UTF-16 body keeps its byte-order mark). Binary
// files and bodies that cannot be inflated give false with a message.
bool unwrap_simis_text(std::string_view bytes, std::string& out, std::string* error);

}  // namespace tarvelo::formats
