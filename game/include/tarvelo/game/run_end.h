#pragma once
// What a run of the simulator ended with, as its log tells it, and the line the menu shows for it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::game {

struct RunEnd {
  std::uint8_t scenario = 0;  // the activity's end: 1 completed, 2 failed, 0 neither
  std::string last_error;     // the last line that tells of a failure, cut short; empty for none
};

// Reads the log's lines; a line without its line feed at the end counts too.
RunEnd read_run_end(std::string_view log);
// The text of the log file's last part (the end of a long log is what tells how it ended); empty
// when it cannot be read.
std::string read_log_tail(const std::string& path);
// The menu's line for a single-player run that ended with the exit code, in the player's language;
// `log_folder` is where tarvelo.log lies.
std::string run_end_message(const RunEnd& end, unsigned long code, const std::string& log_folder);

}  // namespace tarvelo::game
