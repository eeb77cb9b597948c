/*
 * Decides whether the chosen start is possible and turns it into the simulator's arguments. Mode 1
 * is a network game; other modes are a single-player start. is_ready() gives the plain answer,
 * command_problem() words the reason for a refusal, and game_arguments() builds the list that
 * build_game_command() joins into text. They lean on the same small tests, so a new condition for
 * starting belongs in both is_ready() and command_problem().
 */
#include <cstdio>

#include "tarvelo/game/game_command.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/consist_fault_text.h"

namespace tarvelo::game {

namespace {

// Indexes may be -1 for "nothing chosen", so each is tested here before it is used on a list.
template <typename List>
bool in_range(const List& list, std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(list.size());
}

}  // namespace

bool Launcher::can_connect() const {
  // Characters are counted, not bytes: a nick of 15 Cyrillic letters takes 30 bytes and still
  // fits.
  const std::size_t nick = count_characters(nick_text());
  return state_->vfs && !address_text().empty() && nick >= 1 && nick <= 15;
}

// Points into state_->activities, so the result is good just until that list changes.
const formats::RouteActivity* Launcher::selected_activity() const {
  return in_range(state_->activities, state_->activity_index) ? &state_->activities[state_->activity_index]
                                                              : nullptr;
}

// A fly-over has no train, and a saved situation or an activity brings its own; in those cases a
// bad consist does not block the start.
bool Launcher::uses_consist() const {
  return state_->spawn != spawn_none && !in_range(state_->situations, state_->situation_index) &&
         !selected_activity();
}

// Gives the folder of the chosen route's saved situations, not a single file; empty when no route
// is chosen.
std::filesystem::path Launcher::situation_path() const {
  if (!in_range(state_->routes, state_->route_index)) return {};
  return viewer::settings_folder_cached() / "situations" / utf8_to_wide(state_->routes[state_->route_index]);
}

std::string Launcher::consist_fault() const {
  // A chosen consist is not started before its check is known.
  if (in_range(state_->consists, state_->consist_index)) take_consist_checks(true);
  const State& s = *state_;
  // A consist without an entry in consist_checks also gives an empty text, the same as one without
  // a fault.
  if (!uses_consist() || !in_range(s.consist_checks, s.consist_index)) return {};
  return viewer::consist_fault_text(s.consist_checks[s.consist_index]);
}

bool Launcher::is_ready(int mode) const {
  const State& s = *state_;
  if (mode == 1) return can_connect();
  // A route is needed, and then one of four: a fly-over, a saved situation, an activity, or a
  // consist without a fault. The consist stands last, so the other three are accepted here without
  // asking for its check.
  return in_range(s.routes, s.route_index) &&
         (s.spawn == spawn_none || in_range(s.situations, s.situation_index) || selected_activity() ||
          (in_range(s.consists, s.consist_index) && consist_fault().empty()));
}

// Empty text means the start can go ahead. The particular reasons are tested first, and is_ready()
// catches what is left, so that the player reads the most exact one.
std::string Launcher::command_problem(int mode) const {
  const State& s = *state_;
  if (!s.vfs) return "no RTS folder with a ROUTES folder is open: give it in the Settings tab";
  if (mode == 1) {
    if (address_text().empty()) return "no server address is given";
    const std::size_t nick = count_characters(nick_text());
    if (nick < 1 || nick > 15)
      return "the nick has " + std::to_string(nick) + " characters: give 1 to 15 in the Network tab";
  } else {
    if (!in_range(s.routes, s.route_index)) return "no route is chosen";
    if (std::string fault = consist_fault(); !fault.empty()) return fault;
    if (!is_ready(mode)) return "no consist, activity or saved situation is chosen";
  }
  if (find_viewer(s.game_folder).empty())
    return "tarvelo_viewer is not found beside the menu in " + path_utf8(s.game_folder);
  return {};
}

// An empty list means no start: the choices are incomplete or the viewer was not found. The
// arguments are plain, without quotes; join_command() adds those for the text form.
std::vector<std::string> Launcher::game_arguments(int mode) const {
  const State& s = *state_;
  if (!is_ready(mode)) return {};
  const bool has_situation = in_range(s.situations, s.situation_index);
  const bool has_consist = in_range(s.consists, s.consist_index);
  const formats::RouteActivity* activity = selected_activity();
  const std::filesystem::path viewer = find_viewer(s.game_folder);
  if (viewer.empty()) return {};

  // The program itself is the first element, ahead of its options.
  std::vector<std::string> a = {path_utf8(viewer), "--window"};
  if (mode == 1) {
    a.insert(a.end(),
             {"--mp-connect", address_text(), "--mp-nick", nick_text(), "--root", path_utf8(s.root)});
    // A dispatcher gets the console whatever net_spawn says. A driver gets "--spawn cab" for 0,
    // and for 1 no spawn option at all.
    if (s.role == role_dispatcher) {
      a.push_back("--mp-console");
    } else if (s.net_spawn == 0) {
      a.insert(a.end(), {"--spawn", "cab"});
    }
  } else {
    const std::string& route = s.routes[s.route_index];
    a.insert(a.end(), {"--route", route, "--root", path_utf8(s.root)});
    // An activity wins over a saved situation when both are chosen, and the time, season, weather
    // and start mode of the menu are then not passed.
    if (activity) {
      // The scenario sets the train, the trip and where the player starts.
      a.insert(a.end(), {"--activity", activity->id});
    } else {
      if (has_situation)
        a.insert(a.end(),
                 {"--situation", path_utf8(situation_path() /
                                           utf8_to_wide(s.situations[s.situation_index] + ".situation"))});
      if (!has_situation && s.spawn != spawn_none) {
        // A fly-over has no train; a start without a consist lets the simulator choose.
        if (has_consist) a.insert(a.end(), {"--consist", s.consists[s.consist_index]});
        // A path is passed just together with a consist; one chosen alone is ignored.
        if (has_consist && in_range(s.paths, s.path_index))
          a.insert(a.end(), {"--path", s.paths[s.path_index].name});
      }
      // Also passed with a saved situation, unlike the consist and path above.
      if (s.spawn != spawn_none) a.insert(a.end(), {"--spawn", spawn_word(s.spawn)});
      char time[16];
      // Minutes since midnight become a clock time: 754 gives 12:34, and 5 gives 00:05.
      std::snprintf(time, sizeof time, "%02d:%02d", s.time_minutes / 60, s.time_minutes % 60);
      a.insert(a.end(),
               {"--time", time, "--season", season_word(s.season), "--weather", weather_word(s.weather)});
      // Mode 0 adds no option and leaves the choice to the simulator.
      if (s.start_mode == 1) a.insert(a.end(), {"--start", "on"});
      if (s.start_mode == 2) a.insert(a.end(), {"--start", "cold"});
    }
  }
  if (s.sound) {
    a.insert(a.end(), {"--volume", viewer::float_to_text(s.volume)});
  } else {
    a.push_back("--no-sound");
  }
  // Four samples, vertical sync on, and the two switches below off add nothing to the line; just a
  // departure from these is passed.
  if (s.graphics.msaa_samples != 4) a.insert(a.end(), {"--msaa", std::to_string(s.graphics.msaa_samples)});
  if (!s.vsync) a.push_back("--no-vsync");
  if (s.graphics.experimental) a.push_back("--experimental");
  if (s.graphics.hdr) a.push_back("--hdr");
  return a;
}

std::string Launcher::build_game_command(int mode) const { return join_command(game_arguments(mode)); }

std::string Launcher::summary_text() const {
  const State& s = *state_;
  std::string out = "root " + path_utf8(s.root) + ": " + std::to_string(s.routes.size()) + " routes, " +
                    std::to_string(s.consists.size()) + " consists, " + std::to_string(s.paths.size()) +
                    " paths of the chosen route; tab " + tab_word(s.tab) + "; server " + address_text() +
                    " as " + nick_text();
  if (!s.status_message.empty()) out += " (" + s.status_message + ")";
  return out;
}

}  // namespace tarvelo::game
