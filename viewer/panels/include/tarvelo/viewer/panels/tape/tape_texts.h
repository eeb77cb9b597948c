#pragma once
// The tape window's short texts: names of tape files, cab signal letters and durations.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

// "2024.05.06_07_08_09_Loco_trainlog_rts.txt" shows as "2024.05.06 07:08:09  Loco".
std::string tape_display_name(std::string_view file_name);
// The letters of a cab signal kind, translated; "?" for an unknown kind.
const char* cab_signal_letters(std::int64_t kind);
// "M:SS" under an hour, else "H:MM:SS".
std::string duration_text(std::uint64_t seconds);

}  // namespace tarvelo::viewer
