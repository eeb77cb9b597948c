/*
 * Locates the simulator's program and builds the text form of its command line, with a character
 * count for UTF-8 text beside them.
 */
#include "tarvelo/game/game_command.h"

#include <system_error>

namespace tarvelo::game {

// The second candidate serves a build tree: for "/b/game/Release" it is
// "/b/viewer/Release/tarvelo_viewer". An empty path means neither is a regular file.
std::filesystem::path find_viewer(const std::filesystem::path& game_folder) {
  std::error_code error;
  std::filesystem::path candidates[] = {
      game_folder / "tarvelo_viewer",
      game_folder.parent_path().parent_path() / "viewer" / game_folder.filename() / "tarvelo_viewer",
  };
  for (const auto& candidate : candidates)
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  return {};
}

std::string quote_argument(std::string_view text) {
  // Empty text still gets its quotes; bare, the argument would vanish from the joined line.
  if (!text.empty() && text.find_first_of(" \t\"") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a double quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  // These stand before the closing quote and would escape it if left single: `a b\` becomes `"a
  // b\\"`.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string join_command(const std::vector<std::string>& arguments) {
  std::string out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ' ';
    out += quote_argument(arguments[i]);
  }
  return out;
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte Cyrillic letter counts as one.
std::size_t count_characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace tarvelo::game
