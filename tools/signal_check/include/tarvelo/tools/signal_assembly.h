#pragma once
// The compiled signal scripts' assembly listing against a listing that RTS wrote (UTF-16LE).

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// The file's UTF-16LE units as 8-bit text: ASCII kept, anything else '?', an FF FE mark at the
// start skipped, a trailing odd byte dropped. Empty when the file cannot be read.
std::string read_utf16_listing(const std::string& path);

// Lines cut at CR LF only; a text ending in CR LF ends with an empty line, and an empty text is
// one empty line.
std::vector<std::string> split_crlf_lines(std::string_view text);

// Prints the first ten differing lines and a summary; 1 when the file cannot be read or a line
// differs, else 0.
int compare_assembly(std::string_view listing, const std::string& rts_path, std::ostream& out);

}  // namespace tarvelo::tools
