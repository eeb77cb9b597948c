/*
 * Turns the "status: " lines of a starting game into the launcher's phase and the sentence the
 * player reads. parse_status_line stores the phase, the word and its argument in the shared state,
 * and status_text builds the sentence from them, so the fields must be set before it is called.
 */
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

// "status: refused nick" gives the word "refused" and the argument "nick", which ends as the
// message that the nick is in use. Lines without the prefix change nothing.
void Launcher::parse_status_line(std::string_view line) {
  State& s = *state_;
  constexpr std::string_view prefix = "status: ";
  if (!line.starts_with(prefix)) return;
  line.remove_prefix(prefix.size());
  const std::size_t space = line.find(' ');
  // Without a space the count is npos, and substr then takes the whole rest as the word.
  const std::string_view word = line.substr(0, space);
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  if (word == "connecting") {
    s.phase = phase_connecting;
  } else if (word == "waiting") {
    s.phase = phase_waiting;
    s.status_argument = argument;
  } else if (word == "loading") {
    s.phase = phase_loading;
  } else if (word == "playing") {
    s.phase = phase_playing;
  } else {
    // Every word not listed above counts as a failure, so a new progress word needs its own branch
    // here.
    s.phase = phase_failed;
    s.failure_word = word;
    s.status_argument = argument;
  }
  s.status_message = status_text();
}

std::string Launcher::status_text() const {
  const State& s = *state_;
  switch (s.phase) {
    case phase_connecting:
      return viewer::trf("Connecting to %s...", s.game_address.c_str());
    case phase_waiting:
      return viewer::trf(
          "On the server, route %s. Waiting for a train: the dispatcher assigns one to %s on the console.",
          s.status_argument.c_str(), s.game_nick.c_str());
    case phase_loading:
      return viewer::tr("A train is assigned: loading the world and the route...");
    case phase_playing:
      return viewer::trf("In the game on %s. The menu comes back when it is closed.", s.game_address.c_str());
    case phase_failed:
      // Only the failed phase goes on to the texts below, which depend on the failure word.
      break;
    default:
      return {};
  }
  const std::string& word = s.failure_word;
  const std::string& argument = s.status_argument;
  if (word == "unreachable")
    return viewer::trf("The server %s does not answer: check the address and the port.",
                       s.game_address.c_str());
  if (word == "refused") {
    if (argument == "nick")
      return viewer::trf("The nick %s is in use on the server: choose another.", s.game_nick.c_str());
    if (argument == "full") return viewer::tr("The server takes no new players.");
    if (argument == "version")
      return viewer::tr("The server speaks another protocol version (RTS's is 101).");
    // Reasons without a text of their own are shown as they came.
    return viewer::trf("The server refused the login (code %s).", argument.c_str());
  }
  if (word == "closed") return viewer::tr("The server closed the connection.");
  if (word == "no-world") return viewer::tr("The server did not send the world.");
  if (word == "timeout") return viewer::tr("No train was assigned in 30 minutes.");
  if (word == "no-route")
    return viewer::trf("The server plays route %s, and it is not in the RTS folder.", argument.c_str());
  // The last resort for an unknown failure word: it points to the log.
  return viewer::trf("The game could not join the server: see tarvelo.log in %s.",
                     path_utf8(viewer::settings_folder_cached()).c_str());
}

}  // namespace tarvelo::game
