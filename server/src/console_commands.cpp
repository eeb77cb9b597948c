#include "tarvelo/server/console_commands.h"

#include <cstdio>

#include "tarvelo/core/utf8.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/server_route.h"

namespace tarvelo::server {
namespace {

constexpr const char* kHelp[] = {
    "commands:",
    "  status                         the game: route, time, players, trains",
    "  users                          the players",
    "  trains                         the trains",
    "  paths [text]                   the route's paths (.pat)",
    "  consists [text]                the consists",
    "  add \"<consist>\" <path> [number] a train standing at the path's start (STATIC)",
    "  place \"<consist>\" <node> <offset> <forward|back> [number]  a train (STATIC) with its front at a "
    "place "
    "of the track",
    "  assign <train> <nick>          give a player a train (they drive it)",
    "  unassign <train>               take it back (it stands, STATIC)",
    "  remove <train>                 delete a train",
    "  say <nick|*> <text>            a message to a player or everyone",
    "  pause | resume                 stop or start the game",
    "  time [HH:MM[:SS]]              show or set the time of day",
    "  route <train> <signal> [signal...]  set and hold the junctions from the train to a signal",
    "                                 (its name, \"литера\", from the route database), through the others in "
    "turn",
    "  route <train> cancel           free the route's junctions",
    "  signals [text]                 the signals' names and how many of each",
    "  junction <node> [branch] [lock|unlock]  throw or lock a junction (TDB node)",
    "  signal <item> <aspect|auto>    hold a signal's heads (TDB item) at an aspect, or give them back",
    "                                 aspects: stop, stop_and_proceed, restricting, approach_1..3, clear_1, "
    "clear_2",
    "  kick <nick>                    drop a player",
    "  admit on|off                   take new players or not",
    "  quit                           stop the server",
};

std::string help_text() {
  std::string out;
  for (const char* line : kHelp) out += std::string(line) + "\n";
  return out;
}

std::string status_line(const GameServer& game, const ServerRoute& route) {
  std::size_t connected = 0, playing = 0;
  for (const PlayerRow& p : game.list_players()) {
    connected += p.connected;
    playing += p.playing;
  }
  return "route " + route.folder_name + " (" + route.route_id + "), time " +
         format_time_of_day(game.time_of_day()) + (game.paused() ? ", paused" : "") +
         (game.options().admit_new_players ? "" : ", no new players") +
         "; players: " + std::to_string(connected) + " connected, " + std::to_string(playing) +
         " playing; trains: " + std::to_string(game.train_count());
}

std::string users_text(const GameServer& game) {
  std::string out;
  for (const PlayerRow& p : game.list_players()) {
    out += std::to_string(p.id) + " " + p.nick + (p.console ? " (dispatcher)" : "") +
           (!p.connected ? " away"
            : p.playing  ? " playing"
                         : " in the menu") +
           " from " + p.address;
    if (!p.trains.empty()) {
      out += "; trains";
      for (const std::uint32_t t : p.trains) out += " " + std::to_string(t);
    }
    out += "\n";
  }
  return out.empty() ? "no players yet" : out;
}

}  // namespace

std::vector<std::string> split_console_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, started = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (started) words.push_back(std::move(word));
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (started) words.push_back(std::move(word));
  return words;
}

std::string format_time_of_day(double seconds) {
  const long s = static_cast<long>(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
  return text;
}

std::string run_console_line(GameServer& game, const ServerRoute& route, std::string_view line, bool& quit) {
  const std::vector<std::string> words = split_console_words(line);
  if (words.empty()) return "";
  const std::string command = core::to_lower_utf8(words[0]);
  if (command == "help" || command == "?") return help_text();
  if (command == "quit" || command == "exit") {
    quit = true;
    return "stopping";
  }
  if (command == "status") return status_line(game, route);
  if (command == "users") return users_text(game);
  if (command == "say") {
    if (words.size() < 3) return "usage: say <nick|*> <text>";
    std::string text;
    for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
    std::string error;
    return game.say(words[1], net::utf8_to_utf16(text), error) ? "sent" : "error: " + error;
  }
  if (command == "kick") {
    if (words.size() < 2) return "usage: kick <nick>";
    std::string error;
    return game.kick(words[1], error) ? words[1] + " dropped" : "error: " + error;
  }
  if (command == "admit") {
    const std::string value = words.size() > 1 ? core::to_lower_utf8(words[1]) : "";
    if (value != "on" && value != "off") return "usage: admit on|off";
    game.set_admit_new_players(value == "on");
    return value == "on" ? "new players are taken" : "no new players";
  }
  return "unknown command " + words[0] + " (help)";
}

std::string run_remote_console_line(GameServer& game, const ServerRoute& route, std::string_view line) {
  const std::vector<std::string> words = split_console_words(line);
  if (!words.empty()) {
    const std::string command = core::to_lower_utf8(words[0]);
    if (command == "quit" || command == "exit") return "not from a console";
  }
  bool quit = false;
  return run_console_line(game, route, line, quit);
}

}  // namespace tarvelo::server
