/*
 * Compares a generated listing with a UTF-16LE file, line by line and by position. The file is
 * first reduced to ASCII, then both texts are cut at CRLF, so one inserted line shifts all that
 * follow it.
 */
#include "tarvelo/tools/signal_assembly.h"

#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

namespace tarvelo::tools {

std::string read_utf16_listing(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    pos = 2;
  std::string text;
  text.reserve((bytes.size() - pos) / 2);
  // Takes two bytes a unit, low byte first: 41 00 becomes 'A'. An odd last byte is dropped, and a
  // unit of 128 or more becomes '?', so different letters outside ASCII compare equal.
  for (; pos + 1 < bytes.size(); pos += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[pos]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[pos + 1])) << 8;
    text.push_back(unit < 128 ? static_cast<char>(unit) : '?');
  }
  return text;
}

std::vector<std::string> split_crlf_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    const size_t eol = text.find("\r\n", pos);
    if (eol == std::string_view::npos) {
      // The rest after the last CRLF is a line even when empty, so the result has at least one
      // element.
      lines.emplace_back(text.substr(pos));
      return lines;
    }
    lines.emplace_back(text.substr(pos, eol - pos));
    pos = eol + 2;
  }
}

int compare_assembly(std::string_view listing, const std::string& rts_path, std::ostream& out) {
  const std::string rts = read_utf16_listing(rts_path);
  // An empty file and one that cannot be opened look the same here, and both fail.
  if (rts.empty()) {
    out << printf_text("  --asm: cannot read %s\n", rts_path.c_str());
    return 1;
  }
  const std::vector<std::string> ours = split_crlf_lines(listing);
  const std::vector<std::string> theirs = split_crlf_lines(rts);
  static const std::string kEnd = "<end>";
  size_t differ = 0;
  // Runs to the longer of the two, with "<end>" standing in for lines the shorter one lacks.
  for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
    const std::string& a = i < ours.size() ? ours[i] : kEnd;
    const std::string& b = i < theirs.size() ? theirs[i] : kEnd;
    if (a == b) continue;
    // Streamed, not formatted: a line may hold NUL units.
    if (differ < 10) out << "  line " << i + 1 << ": Tarvelo '" << a << "' | RTS '" << b << "'\n";
    // Counts on after the tenth printed line, so the summary gives the full number.
    ++differ;
  }
  out << printf_text("  assembly vs RTS: %zu lines, %zu differ\n", theirs.size(), differ);
  return differ > 0 ? 1 : 0;
}

}  // namespace tarvelo::tools
