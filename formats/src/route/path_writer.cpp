/*
 * Writes a path as the text that parse_path reads. The whole document is first built in one UTF-8
 * string with CRLF line ends, then converted in a single pass to UTF-16LE with a byte order mark.
 * Numbers and keywords are plain ASCII, so only the names bring in other characters.
 */
#include "tarvelo/formats/route/path_file.h"

#include <charconv>
#include <cstdio>

namespace tarvelo::formats {
namespace {

// Always three decimals, so 1.5 becomes "1.500". std::to_chars ignores the locale, which keeps the
// decimal mark a point; printf's %f would follow the locale.
void append_fixed3(std::string& out, double value) {
  // Room for the longest double in fixed notation (309 digits before the point).
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  out.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

// Not "quoted": std::quoted, found through the std::string arguments, would be the better match.
std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  // A double quote inside a name would end the quoted token early, so it is written as an
  // apostrophe and reads back as one.
  for (const char c : text) out += c == '"' ? '\'' : c;
  out += '"';
  return out;
}

// Decodes one UTF-8 sequence at text[i]; malformed, overlong, surrogate and out-of-range
// sequences give U+FFFD and consume one byte, so nothing outside Unicode reaches the file.
char32_t next_code_point(std::string_view text, size_t& i) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the range tests below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  size_t length = 0;
  char32_t cp = 0;
  // Smallest code point that needs this length. E0 80 80 decodes to 0, below 0x800, and is
  // refused.
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      // Stepping over the lead byte alone lets the next byte be decoded afresh: C3 41 gives U+FFFD
      // and then "A".
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}

void append_unit(std::string& out, uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

std::string utf8_to_utf16le_with_bom(std::string_view text) {
  std::string out;
  // Enough for any input: no byte of UTF-8 yields more than two bytes here, and the other two are
  // the byte order mark.
  out.reserve(2 + text.size() * 2);
  out += '\xFF';
  out += '\xFE';
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = next_code_point(text, i);
    if (cp >= 0x10000) {
      // Surrogate pair: U+1F600 gives v = 0xF600, hence 0xD83D and 0xDE00.
      const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
      append_unit(out, 0xD800 + (v >> 10));
      append_unit(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_unit(out, static_cast<uint32_t>(cp));
    }
  }
  return out;
}

}  // namespace

std::string write_path(const TrackPath& path) {
  std::string t;
  const auto line = [&](std::string_view s) {
    t += s;
    t += "\r\n";
  };
  line("SIMISA@@@@@@@@@@JINX0P0t______");
  line("");
  line("Serial ( 1 )");
  line("TrackPDPs (");
  for (const TrackPathPoint& p : path.points) {
    // Two 32-bit numbers with their separators take at most 24 characters, so both uses of this
    // buffer fit. Its text is appended to t before the second use overwrites it.
    char ints[48];
    std::snprintf(ints, sizeof ints, "%d %d ", static_cast<int>(p.tile_x), static_cast<int>(p.tile_z));
    t += "\tTrackPDP ( ";
    t += ints;
    append_fixed3(t, p.x);
    t += ' ';
    append_fixed3(t, p.y);
    t += ' ';
    append_fixed3(t, p.z);
    std::snprintf(ints, sizeof ints, " %u %u )", static_cast<unsigned>(p.kind), static_cast<unsigned>(p.aux));
    t += ints;
    t += "\r\n";
  }
  line(")");
  line("TrackPath (");
  line("\tTrPathName ( " + in_quotes(path.path_name) + " )");
  line("\tTrPathFlags ( 00000000 )");
  line("\tName ( " + in_quotes(path.display_name) + " )");
  line("\tTrPathStart ( " + in_quotes(path.start_name) + " )");
  line("\tTrPathEnd ( " + in_quotes(path.end_name) + " )");
  // The count comes from the list itself. parse_path finds the nodes by keyword and does not use
  // it.
  line("\tTrPathNodes ( " + std::to_string(path.nodes.size()));
  for (const TrackPathNode& n : path.nodes) {
    char entry[96];
    std::snprintf(entry, sizeof entry, "\t\tTrPathNode ( %08x %u %u %u )", static_cast<unsigned>(n.flags),
                  static_cast<unsigned>(n.next), static_cast<unsigned>(n.alt_next),
                  static_cast<unsigned>(n.point));
    line(entry);
  }
  line("\t)");
  line(")");
  return utf8_to_utf16le_with_bom(t);
}

}  // namespace tarvelo::formats
