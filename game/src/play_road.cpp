/*
 * Starts the simulator as a child process, follows it and tells the player how it ended.
 * start_game() sends the child's output to tarvelo.log, and poll_game() reads that file piece by
 * piece while a network game connects, then collects the exit code. cancel_game() only kills the
 * child; the next polls clean up and set the message. An existing game_process is what marks a
 * game as running, and the other methods go by it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tarvelo/game/game_command.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/run_end.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// Nanoseconds, as steady_clock_ns() counts: the log is read at most every 0.25 s, the situations
// are listed anew every 1.5 s.
constexpr std::int64_t kLogReadInterval = 250'000'000;
constexpr std::int64_t kSituationInterval = 1'500'000'000;
constexpr std::size_t kLogBlock = 16384;
// A line longer than this is no status line; its bytes are not kept.
constexpr std::size_t kLongestLine = 64 * 1024;

std::filesystem::path log_path() { return viewer::settings_folder_cached() / "tarvelo.log"; }

// Relies on the connecting phases lying next to each other in number, with phase_connecting first
// and phase_loading last.
bool in_connecting_phases(std::int32_t phase) { return phase >= phase_connecting && phase <= phase_loading; }

}  // namespace

// Mode 1 starts a network game, any other a single-player one. Each early return leaves
// game_process empty; all checks come before the state of the last run is overwritten.
void Launcher::start_game(int mode) {
  State& s = *state_;
  if (s.game_process) return;
  const bool network = mode == 1;
  if (!network) {
    // A consist that cannot run is refused here, with its reason, not left to an empty world.
    if (std::string fault = consist_fault(); !fault.empty()) {
      s.status_message = std::move(fault);
      s.status_tab = tab_single;
      return;
    }
  }
  if (!is_ready(mode)) return;
  // The first item is the program itself, the rest are its arguments; it is split off before the
  // spawn.
  std::vector<std::string> arguments = game_arguments(mode);
  if (arguments.empty()) {
    s.status_message = viewer::tr("tarvelo_viewer is not found next to the menu.");
    s.status_tab = network ? tab_network : tab_single;
    return;
  }
  s.game_is_network = network;
  s.status_tab = network ? tab_network : tab_single;
  s.game_cancelled = false;
  s.phase = network ? phase_connecting : phase_none;
  s.failure_word.clear();
  s.status_argument.clear();
  s.game_address = address_text();
  s.game_nick = nick_text();
  // The log is cut to nothing below, so reading has to begin at 0 and without a half line from the
  // last game.
  s.log_offset = 0;
  s.log_pending.clear();
  s.log_overlong = false;
  // An address with ';' would read back as two servers.
  if (network && s.game_address.find(';') == std::string::npos) {
    // Removing the address before putting it in front keeps it unique: with A, B, C stored,
    // joining C gives C, A, B. The list ends at eight.
    std::erase(s.servers, s.game_address);
    s.servers.insert(s.servers.begin(), s.game_address);
    if (s.servers.size() > 8) s.servers.resize(8);
  }
  // Saved before the spawn, so the choices are kept even if the game does not start.
  save_settings();

  const int log = ::open(log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Copied at once, because the fprintf below may change errno, and the message at the end needs
  // it again.
  const int log_error = errno;
  if (log < 0)
    std::fprintf(stderr, "menu: cannot create %s: %s; the game's lines go to this standard error\n",
                 log_path().c_str(), std::strerror(log_error));
  int error = 0;
  const std::string program = arguments.front();
  arguments.erase(arguments.begin());
  // Without the log the game's lines come here rather than to nowhere.
  auto child = platform::ChildProcess::spawn(program, arguments, &error, log >= 0 ? log : STDERR_FILENO);
  // The menu has no more use for its own descriptor. With no log the child was given standard
  // error, which must stay open.
  if (log >= 0) ::close(log);
  if (!child) {
    s.phase = phase_none;
    s.status_message = viewer::trf("The game did not start (error %lu).", static_cast<unsigned long>(error));
    return;
  }
  s.game_process = std::move(child);
  s.status_message =
      network ? status_text()
              : std::string(viewer::tr("The game is running. The menu comes back when it is closed."));
  if (log < 0)
    s.status_message +=
        " " + viewer::trf(
                  "tarvelo.log cannot be written in %s (%s): the game's lines go to "
                  "the menu's standard error.",
                  path_utf8(viewer::settings_folder_cached()).c_str(), std::strerror(log_error));
}

// Returns false when there is nothing to cancel. The process object stays until poll_game() sees
// the exit, so the menu remains locked until then.
bool Launcher::cancel_game() {
  State& s = *state_;
  if (!s.game_process || !s.game_is_network || !in_connecting_phases(s.phase)) return false;
  s.game_process->kill();
  s.game_cancelled = true;
  return true;
}

// Called again and again from the menu; it returns early while the game runs and does the closing
// work once, on the poll that gets an exit code.
void Launcher::poll_game() {
  State& s = *state_;
  if (viewer::steady_clock_ns() >= s.next_situation_refresh) {
    s.next_situation_refresh = viewer::steady_clock_ns() + kSituationInterval;
    update_situations();
  }
  if (!s.game_process) return;
  const std::optional<int> code = s.game_process->wait(0);
  const std::int64_t now = viewer::steady_clock_ns();
  if (s.game_is_network && in_connecting_phases(s.phase) && !s.game_cancelled) {
    // The wait between reads holds only while the game lives. Once it has an exit code the log is
    // read regardless, so a failure written just before the end still sets the phase.
    if (!code && now < s.next_log_read) return;
    s.next_log_read = now + kLogReadInterval;
    read_game_log();
  }
  if (!code) return;
  s.game_process.reset();
  update_situations();
  // The simulator works on the same settings, so the values held here are read again before a
  // later save could write old ones over them.
  s.fps_limit = viewer::clamp_fps_limit(read_int_setting("fps_limit", 0));
  const auto mode = viewer::parse_window_mode(viewer::read_setting("window_mode").value_or(""));
  s.window_mode = mode ? static_cast<std::uint8_t>(*mode) : 0;
  load_graphics_settings();
  // The simulator's settings window may have changed the language the menu speaks.
  apply_language_setting();
  s.status_tab = s.game_is_network ? tab_network : tab_single;
  // Cancelling is tested first: the killed child's exit code would otherwise be told as a failure.
  // A network game that failed while connecting keeps the text from its status lines, and the rest
  // are judged by the log's tail.
  if (s.game_cancelled) {
    s.phase = phase_none;
    s.status_message = viewer::tr("The connection was cancelled.");
  } else if (!(s.game_is_network && s.phase == phase_failed)) {
    s.phase = phase_none;
    // What the run ended with, as its log tells it: the scenario's end, or the last failure.
    s.status_message =
        run_end_message(read_run_end(read_log_tail(log_path().string())), static_cast<unsigned long>(*code),
                        path_utf8(viewer::settings_folder_cached()));
  } else {
    s.status_message = status_text();
  }
}

// Reads what was added since the last call and passes each finished line to parse_status_line(). A
// line still being written waits in log_pending for the next call.
void Launcher::read_game_log() {
  State& s = *state_;
  const int fd = ::open(log_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::lseek(fd, s.log_offset, SEEK_SET) != s.log_offset) {
    ::close(fd);
    return;
  }
  char block[kLogBlock];
  while (true) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Counts every byte read, also those that are kept back or dropped, so nothing is read twice.
    s.log_offset += got;
    s.log_pending.append(block, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // With "ab\ncd" pending, "ab" is parsed, start becomes 3, and the erase below leaves "cd".
    for (std::size_t end; (end = s.log_pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(s.log_pending.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (s.log_overlong) {
        s.log_overlong = false;  // the rest of a line that was too long
      } else {
        // The view points into log_pending and is valid only until the erase after this loop.
        parse_status_line(line);
      }
    }
    s.log_pending.erase(0, start);
    // Only an unfinished line can be left here. Its bytes are dropped and log_overlong makes the
    // loop skip up to the next line feed, so its tail is not taken for a line of its own.
    if (s.log_pending.size() > kLongestLine) {
      s.log_pending.clear();
      s.log_overlong = true;
    }
  }
  ::close(fd);
}

}  // namespace tarvelo::game
