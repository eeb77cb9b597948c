/*
 * Turns one line typed at a console into calls on the game and the loaded route, and gives the
 * answer back as text. The line is cut into words, the first one, lower-cased, picks the command,
 * and helpers turn the other words into numbers, filters or signal ids before the game is called.
 * The game answers a change with a success flag and fills an error string, which comes back behind
 * "error: "; a badly formed command gets its usage text instead. A remote console takes the same
 * path after one extra check. Nothing is remembered here between lines: all state lives in the
 * game and the route.
 */
#include "tarvelo/server/console_commands.h"
#include "tarvelo/core/speed_units.h"

#include <cstdio>
#include <cstdlib>

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/option_texts.h"
#include "tarvelo/server/route_services.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/server/train_placing.h"

namespace tarvelo::server {
namespace {

// The list is written by hand, apart from the comparisons in run_console_line, so a new or renamed
// command has to be entered in both places. Literals with no comma between them join into one
// entry, which is how the long lines are broken up here; a comma lost between two entries would
// run them together.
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
  // The conversion to std::string comes first because a plain character pointer cannot be added to
  // a literal.
  for (const char* line : kHelp) out += std::string(line) + "\n";
  return out;
}

std::string status_line(const GameServer& game, const ServerRoute& route) {
  std::size_t connected = 0, playing = 0;
  for (const PlayerRow& p : game.list_players()) {
    // Each flag adds 0 or 1, so the two counts are independent: a player sitting in the menu
    // raises the first and not the second.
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
    // The connection is tested before the playing flag, so a player without a connection reads as
    // "away" whatever the other flag says.
    out += std::to_string(p.id) + " " + p.nick + (p.console ? " (dispatcher)" : "") +
           (!p.connected ? " away"
            : p.playing  ? " playing"
                         : " in the menu") +
           " from " + p.address;
    if (!p.trains.empty()) {
      out += "; trains";
      for (const std::uint32_t t : p.trains) out += " " + std::to_string(t);
    }
    if (!p.camera.empty()) out += "; " + p.camera;
    out += "\n";
  }
  return out.empty() ? "no players yet" : out;
}

// Indexed by the train's kind number, so the order matters. The bound of 4 in trains_text belongs
// to this array and must change with its length.
constexpr const char* kKindNames[] = {"STATIC", "PLAYER", "TRAFFIC", "LOOSE"};

std::string trains_text(const GameServer& game) {
  std::string out;
  for (const TrainRow& t : game.list_trains()) {
    // A kind outside the name table prints as "?" instead of reading past its end.
    out += std::to_string(t.id) + " \u2116" + std::to_string(t.number) + " " +
           (t.kind < 4 ? kKindNames[t.kind] : "?") + ", " + std::to_string(t.cars) + " cars";
    if (!t.driver.empty()) out += ", " + t.driver;
    if (t.stands) out += ", stands";
    if (!t.on_track) out += ", off the server's track";
    if (t.route_junctions != 0) out += ", route holds " + std::to_string(t.route_junctions) + " junctions";
    // The speed is shown only together with a place. It is formatted apart because std::to_string
    // would give six decimals where one is wanted.
    if (!t.place.empty()) {
      char speed[64];
      std::snprintf(speed, sizeof speed, ", %.1f km/h", core::kmh_of(static_cast<double>(t.speed)));
      out += ", " + t.place + speed;
    }
    out += "\n";
  }
  return out.empty() ? "no trains" : out;
}

// Only the text is lower-cased here; the filter must already be, as filter_of makes it. A filter
// "Msk" passed in raw would match nothing, not even "Msk". An empty filter matches everything.
bool matches(std::string_view filter, std::string_view text) {
  return filter.empty() || core::to_lower_utf8(text).find(filter) != std::string::npos;
}

// Only the word after the command counts, so a filter with blanks in it needs quotes: paths old
// town looks for "old", paths "old town" for both words. Without a word the result is empty and
// lists everything.
std::string filter_of(const std::vector<std::string>& words) {
  return words.size() > 1 ? core::to_lower_utf8(words[1]) : "";
}

std::string paths_text(const ServerRoute& route, std::string_view filter) {
  std::string out;
  for (const formats::TrackPath& p : route.paths) {
    // A path is left out only when the filter is found in neither of its names.
    if (!matches(filter, p.name) && !(!p.display_name.empty() && matches(filter, p.display_name))) continue;
    out += p.name + (p.display_name.empty() ? "" : "  (" + p.display_name + ")") + "\n";
  }
  return out.empty() ? "no paths" : out;
}

std::string consists_text(const ServerRoute& route, std::string_view filter) {
  std::string out;
  for (const std::string& name : list_consists(route))
    if (matches(filter, name)) out += name + "\n";
  return out.empty() ? "no consists" : out;
}

std::string signals_text(const ServerRoute& route, std::string_view filter) {
  std::string out;
  const std::vector<SignalName>& names = route.signal_names;
  // The step is taken inside the loop: by one past a name that the filter rejects, by the whole
  // run past a name that is listed.
  for (std::size_t i = 0; i < names.size();) {
    if (!matches(filter, names[i].name)) {
      ++i;
      continue;
    }
    // Counts neighbours with exactly the same spelling, which relies on signal_names being sorted
    // by name. Three entries "N2" in a row give run = 3, one line "N2 (3)", and i moves on by 3.
    std::size_t run = 1;
    while (i + run < names.size() && names[i + run].name == names[i].name &&
           matches(filter, names[i + run].name))
      ++run;
    // Signals with an empty name are stepped over as a run but not listed.
    if (!names[i].name.empty())
      out += names[i].name + (run >= 2 ? " (" + std::to_string(run) + ")" : "") + "\n";
    i += run;
  }
  return out.empty() ? "no signal names" : out;
}

// Takes digits alone: no sign, blank or point. None means the word is no number or does not fit 32
// bits, so callers can tell that from a real 0.
std::optional<std::uint32_t> whole_number(std::string_view word) {
  // Ten digits are enough for the largest 32-bit value, and the largest ten-digit number,
  // 9999999999, still fits the 64-bit sum, so the loop cannot overflow. Leading zeros count
  // towards the ten.
  if (word.empty() || word.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // 4294967295 passes and 4294967296 gives none; without this test the cast below would wrap it to
  // 0.
  if (value > 4294967295u) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<double> decimal_number(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so the end must be the word's end: "12.5"
  // is taken, "12.5m" is refused.
  if (end != word.c_str() + word.size()) return std::nullopt;
  return value;
}

// The reply names the train and its number, then what `tail` says of the id.
template <class Tail>
std::string placed_reply(GameServer& game, std::optional<NewTrain> train, const std::string& error,
                         Tail tail) {
  if (!train) return "error: " + error;
  // Read before the train is moved into place_train, since the reply needs it afterwards.
  const std::uint32_t number = train->number;
  std::string place_error;
  const PlacedTrain placed = game.place_train(std::move(*train), place_error);
  if (!placed.placed) return "error: " + place_error;
  const std::string id = std::to_string(placed.id);
  return "train " + id + " (\u2116" + std::to_string(number) + ") " + tail(id);
}

// The number given as word `at`, else the first free one; none for a word that is no number.
std::optional<std::uint32_t> train_number(const GameServer& game, const std::vector<std::string>& words,
                                          std::size_t at) {
  return words.size() > at ? whole_number(words[at]) : game.free_train_number();
}

std::string add_command(GameServer& game, ServerRoute& route, const std::vector<std::string>& words) {
  if (words.size() < 3) return "usage: add \"<consist>\" <path> [number]";
  // Settled before the consist is built, so a mistyped number ends the command without loading any
  // cars.
  const auto number = train_number(game, words, 3);
  if (!number) return "error: the number is a whole number";
  std::string error;
  // Index 0 is the first place at the path's start, with no spacing for trains ahead of it.
  auto train = train_at_path_start(route, words[1], words[2], *number, error, 0);
  return placed_reply(game, std::move(train), error,
                      [&](const std::string&) { return "stands at the start of " + words[2]; });
}

std::string place_command(GameServer& game, ServerRoute& route, const std::vector<std::string>& words) {
  const char* usage = "usage: place \"<consist>\" <node> <offset> <forward|back> [number]";
  if (words.size() < 5) return usage;
  const auto node = whole_number(words[2]);
  const auto offset = decimal_number(words[3]);
  const std::string direction = core::to_lower_utf8(words[4]);
  // One usage text answers a bad node, a bad offset and a bad direction alike, before anything is
  // looked up.
  if (!node || !offset || (direction != "forward" && direction != "back")) return usage;
  const auto number = train_number(game, words, 5);
  if (!number) return "error: the number is a whole number";
  std::string error;
  auto train = train_at_node(route, words[1], {*node, *offset, direction == "forward"}, *number, error);
  return placed_reply(game, std::move(train), error, [&](const std::string& id) {
    return "placed at node " + std::to_string(*node) + "; give it to a player: assign " + id + " <nick>";
  });
}

std::string route_command(GameServer& game, const ServerRoute& route, const std::vector<std::string>& words) {
  // The test of the word count comes first, so words[1] is never read from a line that has only
  // the command.
  const auto train = words.size() > 1 ? whole_number(words[1]) : std::nullopt;
  if (!train || words.size() < 3) return "usage: route <train> <signal> [signal...] | route <train> cancel";
  std::string text;
  // Tested before any signal lookup, so in this position "cancel" is always the keyword and not a
  // signal's name.
  if (core::to_lower_utf8(words[2]) == "cancel")
    return game.cancel_route(*train, text) ? "train " + std::to_string(*train) + "'s route freed"
                                           : "error: " + text;
  // One group for each signal word, in the order typed. A name may belong to several signals, so a
  // group holds all the ids that could be meant by that word.
  std::vector<std::vector<std::uint32_t>> groups;
  for (std::size_t i = 2; i < words.size(); ++i) {
    // Names win over numbers: the word "12" is read as an item id only when no signal is called
    // "12". A number is passed on without a check here that such an item exists.
    std::vector<std::uint32_t> ids = find_signals_by_name(route, words[i]);
    if (ids.empty())
      if (const auto item = whole_number(words[i])) ids.push_back(*item);
    if (ids.empty()) return "error: no signal named " + words[i] + " (see: signals)";
    groups.push_back(std::move(ids));
  }
  // The same string carries the report on success and the reason on failure; only the flag tells
  // which one it is.
  return game.route_to_signals(*train, groups, text) ? text : "error: " + text;
}

std::string junction_command(GameServer& game, const std::vector<std::string>& words) {
  const char* usage = "usage: junction <node> [branch] [lock|unlock]";
  const auto node = words.size() > 1 ? whole_number(words[1]) : std::nullopt;
  if (!node) return usage;
  // Both stay empty unless a word sets them, so the game can tell "not given" from branch 0 or
  // from unlock.
  std::optional<std::uint32_t> branch;
  std::optional<bool> lock;
  // The words may come in either order, and a repeated kind overrides the earlier one: "junction
  // 45 2 lock" and "junction 45 lock 2" both give branch 2 and lock true.
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string word = core::to_lower_utf8(words[i]);
    if (word == "lock" || word == "unlock")
      lock = word == "lock";
    else if (const auto b = whole_number(words[i]))
      branch = *b;
    else
      return usage;
  }
  std::string error;
  return game.set_junction(*node, branch, lock, error) ? "junction " + std::to_string(*node) + " set"
                                                       : "error: " + error;
}

std::string signal_command(GameServer& game, const std::vector<std::string>& words) {
  const auto item = words.size() > 1 ? whole_number(words[1]) : std::nullopt;
  if (!item || words.size() < 3) return "usage: signal <item> <aspect|auto>";
  const std::string word = core::to_lower_utf8(words[2]);
  std::string error;
  const std::string name = std::to_string(*item);
  // An empty aspect is what tells hold_signal to give the heads back.
  if (word == "auto")
    return game.hold_signal(*item, std::nullopt, error) ? "signal " + name + " runs its script"
                                                        : "error: " + error;
  std::optional<std::uint8_t> aspect;
  // A name is tried first, then a number from 0 to 7. The reply below prints the aspect's name in
  // either case, so a number typed in is answered with its meaning.
  if (const auto named = formats::signal_aspect_from_name(word))
    aspect = static_cast<std::uint8_t>(*named);
  else if (const auto number = whole_number(word); number && *number <= 7)
    aspect = static_cast<std::uint8_t>(*number);
  if (!aspect) return "error: unknown aspect " + words[2];
  return game.hold_signal(*item, aspect, error)
             ? "signal " + name + " held at " +
                   formats::signal_aspect_name(static_cast<formats::SignalAspect>(*aspect))
             : "error: " + error;
}

// Shared by assign, unassign and remove. The last return is the removal and does not test the
// command, so any other command routed here would delete the train.
std::string train_command(GameServer& game, const std::string& command,
                          const std::vector<std::string>& words) {
  const auto train = words.size() > 1 ? whole_number(words[1]) : std::nullopt;
  if (!train) return "usage: " + command + " <train>" + (command == "assign" ? " <nick>" : "");
  const std::string id = std::to_string(*train);
  std::string error;
  if (command == "assign") {
    if (words.size() < 3) return "usage: assign <train> <nick>";
    return game.assign_train(*train, words[2], error) ? "train " + id + " is " + words[2] + "'s"
                                                      : "error: " + error;
  }
  if (command == "unassign")
    return game.unassign_train(*train, error) ? "train " + id + " is nobody's" : "error: " + error;
  return game.remove_train(*train, error) ? "train " + id + " removed" : "error: " + error;
}

}  // namespace

std::vector<std::string> split_console_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, started = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even if nothing follows inside it, so "" gives an empty word instead
      // of vanishing. The quote itself is not kept: ab"c d"e becomes the one word abc de.
      started = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (started) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word is
      // collected.
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  // The last word has no blank after it. A quote left open also ends here, with the rest of the
  // line as part of one word.
  if (started) words.push_back(std::move(word));
  return words;
}

std::string format_time_of_day(double seconds) {
  const long s = static_cast<long>(seconds);
  char text[64];
  // Fractions of a second were cut off by the cast. For 45296: 45296 / 3600 = 12 hours, 754 - 720
  // = 34 minutes, 45296 % 60 = 56 seconds, printed as 12:34:56.
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
  return text;
}

std::string run_console_line(GameServer& game, ServerRoute& route, std::string_view line, bool& quit) {
  const std::vector<std::string> words = split_console_words(line);
  if (words.empty()) return "";
  const std::string command = core::to_lower_utf8(words[0]);
  if (command == "help" || command == "?") return help_text();
  if (command == "quit" || command == "exit") {
    // The flag is only ever raised here, never cleared, so the caller must start it at false.
    quit = true;
    return "stopping";
  }
  if (command == "status") return status_line(game, route);
  if (command == "users") return users_text(game);
  if (command == "trains") return trains_text(game);
  if (command == "paths") return paths_text(route, filter_of(words));
  if (command == "consists") return consists_text(route, filter_of(words));
  if (command == "add") return add_command(game, route, words);
  if (command == "place") return place_command(game, route, words);
  if (command == "assign" || command == "unassign" || command == "remove")
    return train_command(game, command, words);
  if (command == "say") {
    if (words.size() < 3) return "usage: say <nick|*> <text>";
    std::string text;
    // The message is put together again with single blanks, so runs of blanks survive only inside
    // quotes.
    for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
    std::string error;
    return game.say(words[1], net::utf8_to_utf16(text), error) ? "sent" : "error: " + error;
  }
  if (command == "pause" || command == "resume") {
    game.set_pause(command == "pause");
    return command == "pause" ? "paused" : "running";
  }
  if (command == "time") {
    if (words.size() < 2) return format_time_of_day(game.time_of_day());
    const auto seconds = parse_time_of_day(words[1]);
    if (!seconds) return "usage: time HH:MM[:SS]";
    game.set_time_of_day(*seconds);
    // The reply reads the clock back from the game instead of repeating the words typed.
    return "time " + format_time_of_day(game.time_of_day());
  }
  if (command == "route") return route_command(game, route, words);
  if (command == "signals") return signals_text(route, filter_of(words));
  if (command == "junction") return junction_command(game, words);
  if (command == "signal") return signal_command(game, words);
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

std::string run_remote_console_line(GameServer& game, ServerRoute& route, std::string_view line) {
  const std::vector<std::string> words = split_console_words(line);
  if (!words.empty()) {
    // Split and lower-cased exactly as run_console_line does it, so QUIT or a quoted "quit" is
    // caught too. Another word for stopping the server would have to be added to both tests.
    const std::string command = core::to_lower_utf8(words[0]);
    if (command == "quit" || command == "exit") return "not from a console";
  }
  // Needed only to satisfy the call; its value is dropped, so a remote line has no way to hand a
  // stop request to the caller.
  bool quit = false;
  return run_console_line(game, route, line, quit);
}

}  // namespace tarvelo::server
