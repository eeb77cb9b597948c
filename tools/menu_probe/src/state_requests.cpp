/*
 * Serves the requests that read and change the launcher's state: single fields, the lists, the
 * choices and edits, and the game's start, polling and cancelling. Each table entry turns its text
 * into a launcher call or a direct write to the state, then answers with "ok", an "error" line or
 * the resulting values. The entries share nothing but the launcher, so what one request changes,
 * the next one sees.
 */
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "menu_requests.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"

namespace tarvelo::tools {

namespace {

using State = game::Launcher::State;

// Gives UTF-8 on any platform, where path.string() would use the platform's own narrow encoding.
// The copy is needed because a u8string does not convert to a string.
std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Six decimals always, so 0.5 gives "0.500000". The largest float needs 46 characters, so 64 are
// enough.
std::string float_text(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The separator stands only between entries: "a" and "b" with ';' give "a;b", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& list, char separator) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += separator;
    out += list[i];
  }
  return out;
}

// The State's numbers, flags and texts by name, as the answer prints them.
std::map<std::string_view, std::string (*)(const State&)> field_table() {
  // The lambdas capture nothing, so they convert to plain function pointers, and the keys are
  // views of literals that live as long as the program. Flags print as 1 or 0. A field of view
  // that is not set prints as an empty text, which tells it apart from one set to 0.
  return {
      {"game_folder", [](const State& s) { return path_text(s.game_folder); }},
      {"root", [](const State& s) { return path_text(s.root); }},
      {"root_edit", [](const State& s) { return std::string(game::buffer_text(s.root_edit)); }},
      {"route_index", [](const State& s) { return std::to_string(s.route_index); }},
      {"consist_index", [](const State& s) { return std::to_string(s.consist_index); }},
      {"path_index", [](const State& s) { return std::to_string(s.path_index); }},
      {"consist_filter", [](const State& s) { return std::string(game::buffer_text(s.consist_filter)); }},
      {"time_minutes", [](const State& s) { return std::to_string(s.time_minutes); }},
      {"season", [](const State& s) { return std::to_string(s.season); }},
      {"weather", [](const State& s) { return std::to_string(s.weather); }},
      {"start_mode", [](const State& s) { return std::to_string(s.start_mode); }},
      {"spawn", [](const State& s) { return std::to_string(s.spawn); }},
      {"situation_index", [](const State& s) { return std::to_string(s.situation_index); }},
      {"activity_index", [](const State& s) { return std::to_string(s.activity_index); }},
      {"sound", [](const State& s) { return std::to_string(s.sound ? 1 : 0); }},
      {"volume", [](const State& s) { return float_text(s.volume); }},
      {"vsync", [](const State& s) { return std::to_string(s.vsync ? 1 : 0); }},
      {"fov", [](const State& s) { return s.fov ? float_text(*s.fov) : std::string(); }},
      {"fps_limit", [](const State& s) { return std::to_string(s.fps_limit); }},
      {"window_mode", [](const State& s) { return std::to_string(s.window_mode); }},
      {"status_message", [](const State& s) { return s.status_message; }},
      {"registry_has_no_root", [](const State& s) { return std::to_string(s.registry_has_no_root ? 1 : 0); }},
      {"tab", [](const State& s) { return std::to_string(s.tab); }},
      {"select_tab", [](const State& s) { return std::to_string(s.select_tab ? 1 : 0); }},
      {"address_edit", [](const State& s) { return std::string(game::buffer_text(s.address_edit)); }},
      {"nick_edit", [](const State& s) { return std::string(game::buffer_text(s.nick_edit)); }},
      {"servers", [](const State& s) { return joined(s.servers, ';'); }},
      {"net_spawn", [](const State& s) { return std::to_string(s.net_spawn); }},
      {"role", [](const State& s) { return std::to_string(s.role); }},
      {"own_server_port", [](const State& s) { return std::to_string(s.own_server_port); }},
      {"own_server_players", [](const State& s) { return std::to_string(s.own_server_players); }},
      {"game_is_network", [](const State& s) { return std::to_string(s.game_is_network ? 1 : 0); }},
      {"game_cancelled", [](const State& s) { return std::to_string(s.game_cancelled ? 1 : 0); }},
      {"phase", [](const State& s) { return std::to_string(s.phase); }},
      {"failure_word", [](const State& s) { return s.failure_word; }},
      {"status_argument", [](const State& s) { return s.status_argument; }},
      {"game_address", [](const State& s) { return s.game_address; }},
      {"game_nick", [](const State& s) { return s.game_nick; }},
      {"log_offset", [](const State& s) { return std::to_string(s.log_offset); }},
      {"log_pending", [](const State& s) { return s.log_pending; }},
      {"next_log_read", [](const State& s) { return std::to_string(s.next_log_read); }},
      {"next_situation_refresh", [](const State& s) { return std::to_string(s.next_situation_refresh); }},
      {"update_check", [](const State& s) { return std::to_string(s.update_check ? 1 : 0); }},
      {"check_started", [](const State& s) { return std::to_string(s.check_started ? 1 : 0); }},
      {"manual_check", [](const State& s) { return std::to_string(s.manual_check ? 1 : 0); }},
      {"popup_requested", [](const State& s) { return std::to_string(s.popup_requested ? 1 : 0); }},
      {"source_build", [](const State& s) { return std::to_string(s.source_build ? 1 : 0); }},
      {"folder_writable", [](const State& s) { return std::to_string(s.folder_writable ? 1 : 0); }},
      {"last_state", [](const State& s) { return std::to_string(s.last_state); }},
      {"restart_requested", [](const State& s) { return std::to_string(s.restart_requested ? 1 : 0); }},
      {"cleanup_at", [](const State& s) { return std::to_string(s.cleanup_at); }},
      {"ace_message", [](const State& s) { return s.ace_message; }},
      {"rts_fov_root", [](const State& s) { return path_text(s.rts_fov_root); }},
      {"rts_fov", [](const State& s) { return float_text(s.rts_fov); }},
  };
}

// The count comes first so that a reader knows how many lines follow: two routes give "routes 2"
// and two more lines, none gives just "routes 0".
std::string name_list(std::string_view title, const std::vector<std::string>& names) {
  std::string out = std::string(title) + ' ' + std::to_string(names.size());
  for (const std::string& name : names) out += '\n' + name;
  return out;
}

// Adds up the trains of the traffic services only: two of them with 2 and 3 trains give 5,
// whatever services of other kinds hold.
std::size_t traffic_trains(const formats::Activity& activity) {
  std::size_t n = 0;
  for (const formats::ActivityService& service : activity.services)
    if (service.kind == formats::ActivityServiceKind::traffic) n += service.trains.size();
  return n;
}

// A whole decimal number, or nothing.
std::optional<int> whole_number(std::string_view text) {
  // INT32_MIN is the fallback that marks a text that is no number, so -2147483648 itself also
  // counts as none.
  const std::int32_t value = game::parse_int_setting(text, INT32_MIN);
  if (value == INT32_MIN) return std::nullopt;
  return value;
}

// A widget request that takes an index.
MenuRequestEntry choice(std::string_view name, void (game::Launcher::*choose)(int)) {
  // The member pointer is captured by value, so one helper serves the five lists. The index is
  // only checked for being a number; negative or too large ones reach the launcher as they are.
  return {name, [choose](MenuProbe& p, std::string_view rest) -> std::string {
            const auto index = whole_number(rest);
            if (!index) return "error no index";
            (p.launcher.*choose)(*index);
            return "ok";
          }};
}

// Writes one field named by the first word; what follows the first space is the value, further
// spaces included. The order of the branches matters: addresses, nicks, tab words and the volume
// are dealt with before the rest is required to be a whole number.
std::string set_field(game::Launcher& launcher, std::string_view rest) {
  State& s = launcher.state();
  const std::size_t space = rest.find(' ');
  const std::string_view field = rest.substr(0, space);
  const std::string_view value =
      space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  // Texts go through the launcher's setters instead of straight into the state's edit buffers.
  if (field == "address" || field == "address_edit") {
    launcher.set_address(value);
    return "ok";
  }
  if (field == "nick" || field == "nick_edit") {
    launcher.set_nick(value);
    return "ok";
  }
  if (field == "tab") {
    // A tab may be given by word or by number, and the word wins. Only a value that is neither
    // gives an error; a number is passed on without a range check.
    const std::int32_t word = game::tab_of_word(value);
    const auto number = whole_number(value);
    if (word < 0 && !number) return "error no tab " + std::string(value);
    launcher.choose_tab(word >= 0 ? word : *number);
    return "ok";
  }
  if (field == "volume") {
    // The volume in force is handed over as the fallback, and the answer is "ok" in either case,
    // so use "get volume" to see what was stored.
    s.volume = game::parse_float_setting(value, s.volume);
    return "ok";
  }
  // These pointers lead into the live state and the map is built anew for each call, so none
  // outlives it. Several fields have a short and a long name for the same number. Values are
  // stored without a range check.
  const std::map<std::string_view, std::int32_t*> numbers = {
      {"time", &s.time_minutes}, {"time_minutes", &s.time_minutes}, {"season", &s.season},
      {"weather", &s.weather},   {"start", &s.start_mode},          {"start_mode", &s.start_mode},
      {"spawn", &s.spawn},       {"net_spawn", &s.net_spawn},       {"role", &s.role},
  };
  const std::map<std::string_view, bool*> flags = {{"sound", &s.sound}, {"vsync", &s.vsync}};
  const auto number = whole_number(value);
  // The value is checked before the field's name: "set foo bar" answers "error no number bar", and
  // only "set foo 1" answers "error no field foo".
  if (!number) return "error no number " + std::string(value);
  if (const auto it = numbers.find(field); it != numbers.end()) {
    *it->second = *number;
    return "ok";
  }
  // Any number but 0 switches a flag on, so 2 works like 1.
  if (const auto it = flags.find(field); it != flags.end()) {
    *it->second = *number != 0;
    return "ok";
  }
  return "error no field " + std::string(field);
}

// Polls the game until its process is gone or the given seconds are over, then answers with the
// phase, whether it still runs, and the status text. It blocks the probe meanwhile, so no other
// request is answered during the wait.
std::string poll(game::Launcher& launcher, std::string_view rest) {
  // A reference, not a copy: the loop has to see what poll_game changes.
  const State& s = launcher.state();
  const double seconds = game::parse_float_setting(rest, 0.0f);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // The poll comes before the check, so even 0 seconds polls once. With pauses of 50 ms the end
    // can be overrun a little: if polls take next to no time, 0.12 s stops after the fourth, at
    // about 0.15 s.
    launcher.poll_game();
    if (!s.game_process || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "phase " + std::to_string(s.phase) + " running " + (s.game_process ? "1" : "0") + " status " +
         s.status_message;
}

}  // namespace

// Builds this family's entries. The field table is moved into the "get" entry's capture, so it is
// made once with the table and not for each request.
std::vector<MenuRequestEntry> state_requests() {
  return {
      {"get",
       [fields = field_table()](MenuProbe& p, std::string_view name) -> std::string {
         const auto it = fields.find(name);
         // The name must match exactly: unlike "set", this knows no short names, so "time" is an
         // error and "time_minutes" is not.
         if (it == fields.end()) return "error no field " + std::string(name);
         return std::string(name) + ' ' + it->second(p.launcher.state());
       }},
      {"routes",
       [](MenuProbe& p, std::string_view) { return name_list("routes", p.launcher.state().routes); }},
      {"consists",
       [](MenuProbe& p, std::string_view) { return name_list("consists", p.launcher.state().consists); }},
      {"situations",
       [](MenuProbe& p, std::string_view) { return name_list("situations", p.launcher.state().situations); }},
      {"paths",
       [](MenuProbe& p, std::string_view) {
         // One line for each path after the count: name, display name, start and end, with '|'
         // between them.
         const auto& paths = p.launcher.state().paths;
         std::string out = "paths " + std::to_string(paths.size());
         for (const formats::TrackPath& path : paths)
           out += '\n' + path.name + '|' + path.display_name + '|' + path.start_name + '|' + path.end_name;
         return out;
       }},
      {"activities",
       [](MenuProbe& p, std::string_view) {
         // One line for each activity: its id, its name and the number of its traffic trains.
         const auto& activities = p.launcher.state().activities;
         std::string out = "activities " + std::to_string(activities.size());
         for (const formats::RouteActivity& a : activities)
           out += '\n' + a.id + '|' + a.activity.name + '|' + std::to_string(traffic_trains(a.activity));
         return out;
       }},
      choice("route", &game::Launcher::choose_route),
      choice("consist", &game::Launcher::choose_consist),
      choice("path", &game::Launcher::choose_path),
      choice("activity", &game::Launcher::choose_activity),
      choice("situation", &game::Launcher::choose_situation),
      {"filter",
       [](MenuProbe& p, std::string_view text) {
         // The rest of the line is the filter, spaces included; "filter" alone hands over an empty
         // text.
         p.launcher.set_consist_filter(text);
         return std::string("ok");
       }},
      {"set", [](MenuProbe& p, std::string_view rest) { return set_field(p.launcher, rest); }},
      {"rootedit",
       [](MenuProbe& p, std::string_view text) {
         // Changes the edit text only; "read" is the separate request that has the launcher read
         // it, so the state can be looked at in between.
         p.launcher.set_root_edit(text);
         return std::string("ok");
       }},
      {"read",
       [](MenuProbe& p, std::string_view) {
         p.launcher.read_root_edit();
         return std::string("ok");
       }},
      {"lang",
       [](MenuProbe& p, std::string_view word) -> std::string {
         // Checked first, because the choice below would take any word other than "en" for
         // Russian.
         if (word != "en" && word != "ru") return "error no language " + std::string(word);
         p.launcher.choose_language(word == "en" ? 1 : 0);
         return "ok";
       }},
      {"command",
       [](MenuProbe& p, std::string_view mode) {
         // Only the exact text "1" asks for mode 1; "2", "01" or nothing at all gives mode 0. The
         // command is built and shown, and "start" is the request that runs the game.
         return "command " + p.launcher.build_game_command(mode == "1" ? 1 : 0);
       }},
      {"summary", [](MenuProbe& p, std::string_view) { return "summary " + p.launcher.summary_text(); }},
      {"save",
       [](MenuProbe& p, std::string_view) {
         p.launcher.save_settings();
         return std::string("ok");
       }},
      {"start",
       [](MenuProbe& p, std::string_view mode) {
         // Answers with the status text right after the start, without waiting for the game;
         // "poll" follows it from there.
         p.launcher.start_game(mode == "1" ? 1 : 0);
         return "status " + p.launcher.state().status_message;
       }},
      {"poll", [](MenuProbe& p, std::string_view rest) { return poll(p.launcher, rest); }},
      {"cancel",
       [](MenuProbe& p, std::string_view) {
         return std::string(p.launcher.cancel_game() ? "ok" : "error not cancellable");
       }},
      {"line",
       [](MenuProbe& p, std::string_view text) {
         // Feeds the launcher a status line as the game would report it, so phases and messages
         // can be tried without a running game.
         p.launcher.parse_status_line(text);
         const State& s = p.launcher.state();
         return "phase " + std::to_string(s.phase) + " status " + s.status_message;
       }},
  };
}

}  // namespace tarvelo::tools
