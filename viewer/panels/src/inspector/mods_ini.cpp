// Listing a mod in tarvelo.ini: the section is found as the content file system reads it, the
// line goes after the last entry, and the file's own line ends and numbering are kept.

#include "tarvelo/viewer/panels/mods_ini.h"

#include "tarvelo/platform/replace_file.h"
#include "tarvelo/viewer/panels/inspector.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvelo::viewer {
namespace {

// Used for section and mod names, which are compared without regard to the case of A to Z.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A decimal integer at the start (after blanks, with a sign) within 32 bits.
std::optional<long long> leading_integer(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return std::nullopt;
  bool negative = false;
  // A single sign is stepped over here; a second one is no digit and ends in nullopt below.
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  long long value = 0;
  std::size_t digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
    value = value * 10 + (text[at] - '0');
    // Stopping inside the loop keeps a long row of digits from overflowing. 2147483648 itself
    // still passes, since with a minus it is the lowest 32-bit value; without one the range check
    // below refuses it.
    if (value > (1LL << 31)) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return value;
}

}  // namespace

// Reads the whole file, looks for the mod, and writes the whole file back with one line more. If
// the mod is already listed, nothing is written. A missing file counts as empty and becomes a
// [Mods] section with this one entry.
ModListing add_mod_to_ini(const std::filesystem::path& root, std::string_view mod) {
  const std::filesystem::path file = root / "tarvelo.ini";
  std::string content;
  std::error_code error;
  // An error from exists also leads in here and ends as unreadable, so a file that cannot be
  // examined is not taken for a missing one and replaced.
  if (std::filesystem::exists(file, error) || error) {
    if (!std::filesystem::is_regular_file(file, error)) return ModListing::unreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ModListing::unreadable;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return ModListing::unreadable;
  }
  // A single CRLF anywhere makes every line end CRLF in the output.
  const std::string line_end =
      content.size() >= 2 && content.find("\r\n") != std::string::npos ? "\r\n" : "\n";

  std::vector<std::string> lines;
  for (std::size_t at = 0; at < content.size();) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    // Lines are held without their ends; "a\r\nb" gives "a" and "b", and a final line break adds
    // no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }

  const std::string wanted = lower_ascii(mod);
  bool mods_found = false, in_mods = false, entry_seen = false, numbered = false;
  std::size_t header = 0, last_entry = 0;
  long long highest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = trim_copy(lines[i]);
    // Comments are cut from this working copy only; lines keeps the text that is written back.
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos)
      text = trim_copy(std::string_view(text).substr(0, semicolon));
    if (text.empty()) continue;
    if (text.front() == '[' && text.back() == ']') {
      if (in_mods && !entry_seen) last_entry = i;
      if (lower_ascii(trim_copy(std::string_view(text).substr(1, text.size() - 2))) == "mods") {
        header = i;
        mods_found = in_mods = true;
        entry_seen = false;
      } else if (mods_found) {
        // Another section after [Mods] ends the search, so entries further down are not looked at.
        break;
      }
      continue;
    }
    if (!in_mods) continue;
    std::string name = text;
    if (const std::size_t equals = text.find('='); equals != std::string::npos) {
      if (const auto number = leading_integer(trim_copy(std::string_view(text).substr(0, equals))))
        highest = std::max(highest, *number);
      // One entry with an equals sign is enough for the new line to be numbered, even if no number
      // could be read before it.
      numbered = true;
      name = trim_copy(std::string_view(text).substr(equals + 1));
    }
    if (lower_ascii(name) == wanted) return ModListing::listed;
    last_entry = i;
    entry_seen = true;
  }

  // Entries 1 and 4 give the new one number 5, as gaps are not filled. Where no number was read,
  // highest is still 0 and the entry gets 1.
  const std::string line =
      numbered ? std::to_string(highest + 1) + " = " + std::string(mod) : std::string(mod);
  if (mods_found) {
    // Going right after the last entry keeps blank lines and comments that follow it ahead of the
    // next section. An empty section gets the line directly under its header.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>((entry_seen ? last_entry : header) + 1), line);
  } else {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines.empty() && !trim_copy(lines.back()).empty()) lines.emplace_back();
    lines.emplace_back("[Mods]");
    lines.push_back(line);
  }
  std::string out;
  for (const std::string& l : lines) out += l + line_end;
  return platform::replace_file(file, out) ? ModListing::added : ModListing::not_written;
}

}  // namespace tarvelo::viewer
