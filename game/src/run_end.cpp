/*
 * Turns the log and exit code of a finished game into the sentence shown to the player.
 * read_log_tail gives the text that read_run_end goes through line by line, and run_end_message
 * joins the result with the exit code.
 */
#include "tarvelo/game/run_end.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// In bytes, 1 MiB: a longer log is read only from this far before its end.
constexpr std::size_t kLogTail = 1 << 20;
constexpr std::size_t kLongestError = 200;  // bytes of the error line the message keeps

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return out;
}

// The simulator's failure lines are English sentences and lower-case library messages; each
// names what went wrong with one of these.
bool tells_failure(std::string_view line) {
  static constexpr std::array<std::string_view, 8> kWords = {"error",     "cannot",    "can't",   "failed",
                                                             "not found", "could not", "crashed", "no such"};
  const std::string text = lower(line);
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// Cut after the last whole UTF-8 character within the limit; control bytes become blanks.
std::string shown(std::string_view line) {
  std::string out(line.substr(0, kLongestError));
  if (line.size() > kLongestError) {
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    // The dots come on top of the limit, so the result can reach 203 bytes.
    out += "...";
  }
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

}  // namespace

// Later lines overwrite earlier ones, so the last scenario result and the last error count. A
// final line without a line break is read as well.
RunEnd read_run_end(std::string_view log) {
  RunEnd end;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t stop = log.find('\n', start);
    if (stop == std::string_view::npos) stop = log.size();
    std::string_view line = log.substr(start, stop - start);
    start = stop + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("activity: completed at ")) {
      end.scenario = 1;
    } else if (line.starts_with("activity: failed at ")) {
      end.scenario = 2;
    } else if (!line.starts_with("status: ") && tells_failure(line)) {
      // Reached only by lines that are neither scenario results nor status lines, so "activity:
      // failed at " sets the scenario and not the error.
      end.last_error = shown(line);
    }
  }
  return end;
}

std::string read_log_tail(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // The file was opened at its end, so this position is its size; a failed tellg gives -1 and is
  // caught by the next test.
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  const std::streamoff from = size > std::streamoff(kLogTail) ? size - std::streamoff(kLogTail) : 0;
  in.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Keeps only the bytes actually read, in case the read came up short.
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A cut through the first line leaves only its end: that part is no line.
  if (from > 0) text.erase(0, std::min(text.size(), text.find('\n') + 1));
  return text;
}

std::string run_end_message(const RunEnd& end, unsigned long code, const std::string& log_folder) {
  // Code 0 is a normal end, so an error line found in the log is not shown. With any other code
  // the scenario result is left out instead.
  if (code == 0) {
    if (end.scenario == 1) return viewer::tr("The game is over: the scenario is completed.");
    if (end.scenario == 2) return viewer::tr("The game is over: the scenario has failed.");
    return viewer::tr("The game is over.");
  }
  // The log's text is passed as an argument and not as the format, so a percent sign in it is
  // printed as it stands.
  if (!end.last_error.empty())
    return viewer::trf("The game ended with code %lu: %s (see tarvelo.log in %s).", code,
                       end.last_error.c_str(), log_folder.c_str());
  return viewer::trf("The game ended with code %lu: see tarvelo.log in %s.", code, log_folder.c_str());
}

}  // namespace tarvelo::game
