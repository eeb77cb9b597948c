#pragma once
// Reading the menu's keys of the shared settings file, and the small text helpers behind them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::game {

// The key's leading decimal integer (blanks and a sign allowed, the rest ignored); the default when
// the key is absent, holds no digit or the number is out of range.
std::int32_t read_int_setting(std::string_view key, std::int32_t fallback);
// As above with a floating-point reading; the default for a value that is not finite.
float read_float_setting(std::string_view key, float fallback);
// Sets the text table's language from the shared settings file, which the simulator changes too:
// English for "en", else Russian.
void apply_language_setting();
// The same readings of a text.
std::int32_t parse_int_setting(std::string_view text, std::int32_t fallback);
float parse_float_setting(std::string_view text, float fallback);

// Without spaces and tabs at both ends.
std::string trim_blanks(std::string_view text);
// Cut at every ';', each part trimmed, the empty ones dropped.
std::vector<std::string> split_list(std::string_view text);
// Paths are UTF-8 on this system.
std::filesystem::path utf8_to_wide(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

// Copies the text into a zero-terminated buffer, cut after the last whole UTF-8 character that
// fits; the rest of the buffer is zero.
void copy_to_buffer(std::span<char> buffer, std::string_view text);
// The text of a zero-terminated buffer.
std::string_view buffer_text(std::span<const char> buffer);

// The words of the enumerations as the settings file and the command line carry them.
const char* tab_word(std::int32_t tab);
// -1 for a word that is no tab.
std::int32_t tab_of_word(std::string_view word);
const char* season_word(std::int32_t season);
const char* weather_word(std::int32_t weather);
const char* spawn_word(std::int32_t spawn);

}  // namespace tarvelo::game
