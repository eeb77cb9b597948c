/*
 * Turns a mode, a target and a list of option words into a ParsedCommandLine, using a table that
 * gives each option its argument count and a handler. Saved views are applied in a first pass and
 * the options in a second, so an explicit option overrides a value stored in a view wherever it
 * stands in the list. The stored volume is set before both passes, while apply_start_settings
 * fills in the frame limit and window mode later, where the command line left them open. Failure
 * is reported as exit code 2 in the result, not by ending the process.
 */
#include "tarvelo/viewer/shell/start/viewer_command_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"

namespace tarvelo::viewer {
namespace fs = std::filesystem;

namespace {

void error_line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// "integer" of the option table: 0 without a leading number, saturated at the type's limits.
std::int32_t integer(std::string_view text) { return formats::c_strtol32(text); }
// Read as a signed number first, so "-5" becomes 0 instead of wrapping round to a huge value. The
// result therefore never exceeds the signed 64-bit maximum.
std::uint64_t unsigned_integer(std::string_view text) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(formats::c_strtol64(text), 0));
}

// A number, or none for a text without one; infinities and NaN are no numbers.
std::optional<double> strict_number(std::string_view text) {
  std::size_t used = 0;
  const double value = formats::c_strtod(text, &used);
  // A count of 0 characters tells "abc" from a real "0". Text after the number is not looked at
  // here, so callers that need an exact form must check it themselves, as capture_size does.
  if (used == 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "real" of the option table: 0 where strict_number finds none.
float real(std::string_view text) { return formats::narrow_to_float(strict_number(text).value_or(0)); }

// "WxH" with both sides whole numbers from 1 to 16384, nothing else around them.
std::optional<std::pair<std::uint32_t, std::uint32_t>> capture_size(std::string_view text) {
  const auto side = [](std::string_view digits) -> std::optional<std::uint32_t> {
    // Five digits are enough for 16384, and the cap keeps value at 99999 or less, so the
    // multiplication below cannot overflow.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
      // Checked by hand because the strtol family would accept signs and leading spaces, as in
      // "+1600x 900".
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + std::uint32_t(c - '0');
    }
    if (value < 1 || value > 16384) return std::nullopt;
    return value;
  };
  // The first 'x' splits the text. A second one lands in the height and fails the digit check:
  // "1600x900x2" leaves "900x2".
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = side(text.substr(0, x)), height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

// Only the exact word "off" switches off; "OFF", "0" and an empty text all count as on.
bool switched_on(std::string_view text) { return text != "off"; }

// The position in the list is the value that gets stored, so reordering a word list changes the
// meaning of the option. Case matters, and a list must not outgrow the 256 values of the return
// type.
template <size_t N>
std::optional<std::uint8_t> index_of(std::string_view text, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

fs::path native(std::string_view text) { return fs::path(std::string(text)); }

using Args = const std::string_view*;
// One row of the table. The handler gets a pointer to the first word after the option's name, and
// read_options calls it only when enough words follow.
struct Option {
  const char* name;
  // Must equal the number of words that apply reads: the pointer carries no length, and
  // read_options also uses this count to find the next option.
  int arguments;
  // False ends the parse with exit code 2; the handler wrote its line.
  std::function<bool(ParsedCommandLine&, Args)> apply;
};

// Consumes an option without doing anything. "--view" needs this because read_saved_views has
// dealt with it before the table is used.
bool ok(ParsedCommandLine&, Args) { return true; }

// Built once on first use; the handlers capture nothing, so parses can share them. The form
// "return assignment, true" stores the value and then yields true. A repeated option overwrites
// its earlier value, except where the handler appends, as "--mount" does.
const std::vector<Option>& option_table() {
  using P = ParsedCommandLine;
  static const std::vector<Option> table = {
      {"--view", 1, ok},
      {"--root", 1, [](P& p, Args a) { return p.launch.root = native(a[0]), true; }},
      {"--mount", 1, [](P& p, Args a) { return p.launch.mounts.push_back(native(a[0])), true; }},
      {"--no-hot-reload", 0, [](P& p, Args) { return p.launch.hot_reload = false, true; }},
      {"--consist", 1, [](P& p, Args a) { return p.launch.consist = a[0], true; }},
      {"--path", 1, [](P& p, Args a) { return p.launch.path = a[0], true; }},
      {"--start", 1,
       [](P& p, Args a) {
         // Any word other than "cold" and "on" gives -1 without an error.
         return p.launch.start = a[0] == "cold" ? 0 : a[0] == "on" ? 1 : -1, true;
       }},
      {"--activity", 1, [](P& p, Args a) { return p.launch.activity = a[0], true; }},
      {"--situation", 1, [](P& p, Args a) { return p.launch.situation = native(a[0]), true; }},
      {"--mp-connect", 1, [](P& p, Args a) { return p.launch.server = a[0], true; }},
      {"--mp-save-snapshot", 1, [](P& p, Args a) { return p.launch.save_snapshot = native(a[0]), true; }},
      {"--mp-nick", 1, [](P& p, Args a) { return p.launch.nick = a[0], true; }},
      {"--mp-console", 0, [](P& p, Args) { return p.launch.console = true, true; }},
      {"--mp-snapshot", 1, [](P& p, Args a) { return p.launch.snapshot_file = native(a[0]), true; }},
      {"--save-situation", 1, [](P& p, Args a) { return p.launch.save_situation = a[0], true; }},
      {"--spawn", 1,
       [](P& p, Args a) {
         // The empty word holds position 0, so "cab" is 1, "above" is 3, and an unknown word falls
         // back to 0.
         static const char* const words[] = {"", "cab", "car", "above"};
         return p.launch.spawn = index_of(a[0], words).value_or(0), true;
       }},
      {"--track-control", 0, [](P& p, Args) { return p.launch.track_control = true, true; }},
      {"--no-sound", 0, [](P& p, Args) { return p.window.sound = false, true; }},
      {"--sound-offline", 0, [](P& p, Args) { return p.window.sound_offline = true, true; }},
      {"--capture", 1, [](P& p, Args a) { return p.window.capture_path = a[0], true; }},
      {"--capture-at", 1, [](P& p, Args a) { return p.window.capture_at = real(a[0]), true; }},
      {"--capture-step", 1,
       [](P& p, Args a) {
         const std::optional<double> step = strict_number(a[0]);
         // Out of range is refused, not clamped: 0.1 passes, while 0 and 0.2 end the parse.
         if (!step || !(*step > 0.0 && *step <= 0.1))
           return error_line("Bad --capture-step " + std::string(a[0]) +
                             " (seconds, above 0 and at most 0.1)."),
                  false;
         return p.window.capture_step = *step, true;
       }},
      {"--capture-size", 1,
       [](P& p, Args a) {
         const std::optional<std::pair<std::uint32_t, std::uint32_t>> size = capture_size(a[0]);
         if (!size)
           return error_line("Bad --capture-size " + std::string(a[0]) + " (WxH, e.g. 1600x900)."), false;
         std::tie(p.window.capture_width, p.window.capture_height) = *size;
         return true;
       }},
      {"--capture-switch", 2,
       [](P& p, Args a) {
         return p.window.capture_switches.push_back({integer(a[0]), integer(a[1])}), true;
       }},
      {"--capture-menu", 1,
       [](P& p, Args a) {
         // The first use fills capture_menu and later ones queue behind it: "--capture-menu 3
         // --capture-menu 7" leaves 3 here and 7 in capture_menu_more.
         if (p.window.capture_menu)
           p.window.capture_menu_more.push_back(integer(a[0]));
         else
           p.window.capture_menu = integer(a[0]);
         return true;
       }},
      {"--capture-inspect", 0, [](P& p, Args) { return p.window.capture_inspect = true, true; }},
      {"--capture-ok", 0, [](P& p, Args) { return p.window.capture_ok = true, true; }},
      {"--capture-report", 0, [](P& p, Args) { return p.window.capture_report = true, true; }},
      {"--capture-tape", 0, [](P& p, Args) { return p.window.capture_tape = true, true; }},
      {"--capture-uncouple", 1,
       [](P& p, Args a) { return p.window.capture_uncouple = unsigned_integer(a[0]), true; }},
      {"--capture-board", 1,
       [](P& p, Args a) { return p.window.capture_board.push_back(unsigned_integer(a[0])), true; }},
      {"--capture-passage", 1,
       [](P& p, Args a) { return p.window.capture_passage = unsigned_integer(a[0]), true; }},
      {"--fps-limit", 1,
       [](P& p, Args a) {
         // The flag set below keeps apply_start_settings from replacing this limit with the stored
         // one.
         p.window.fps_limit = clamp_fps_limit(integer(a[0]));
         return p.launch.fps_given = true, true;
       }},
      {"--capture-drive", 1,
       [](P& p, Args a) { return p.window.capture_drive = unsigned_integer(a[0]), true; }},
      {"--capture-driving", 1, [](P& p, Args a) { return p.window.capture_driving = a[0], true; }},
      {"--capture-cab", 0, [](P& p, Args) { return p.window.capture_cab = true, true; }},
      {"--capture-car", 1, [](P& p, Args a) { return p.window.capture_car = unsigned_integer(a[0]), true; }},
      {"--capture-camera", 6,
       [](P& p, Args a) {
         std::array<float, 6> camera{};
         // A word without a number becomes 0 here, so a bad coordinate does not stop the start.
         for (size_t i = 0; i < camera.size(); ++i) camera[i] = real(a[i]);
         return p.window.capture_camera = camera, true;
       }},
      {"--hdr", 0, [](P& p, Args) { return p.window.hdr = true, true; }},
      {"--reshade-depth", 1, [](P& p, Args a) { return p.window.reshade_depth = switched_on(a[0]), true; }},
      {"--backend", 1,
       [](P& p, Args a) {
         const std::optional<int> backend = renderer::parse_backend_setting(a[0]);
         // An unknown name only writes a line: the parse goes on and backend keeps the value it
         // had.
         if (backend)
           p.window.backend = static_cast<std::uint32_t>(*backend);
         else
           error_line("Unknown --backend " + std::string(a[0]) + " (auto, vulkan, dx12, opengl).");
         return true;
       }},
      {"--volume", 1,
       [](P& p, Args a) {
         // Out-of-range numbers are clamped, so 1.5 gives 1. A text without a number leaves the
         // volume taken from the settings.
         if (const auto v = strict_number(a[0]))
           p.window.volume = static_cast<float>(std::clamp(*v, 0.0, 1.0));
         return true;
       }},
      {"--msaa", 1,
       [](P& p, Args a) {
         // Rounds down to 1, 2, 4 or 8: 3 gives 2, 6 gives 4, 16 gives 8, and anything below 2,
         // negative numbers included, gives 1.
         if (const auto v = strict_number(a[0])) p.window.msaa = *v < 2 ? 1 : *v < 4 ? 2 : *v < 8 ? 4 : 8;
         return true;
       }},
      {"--no-batching", 0, [](P& p, Args) { return p.window.batching = false, true; }},
      {"--no-vsync", 0, [](P& p, Args) { return p.window.vsync = false, true; }},
      {"--shadow-cache", 1, [](P& p, Args a) { return p.window.shadow_cache = switched_on(a[0]), true; }},
      {"--cab-shadows", 1, [](P& p, Args a) { return p.window.cab_shadows = switched_on(a[0]), true; }},
      {"--window-mode", 1,
       [](P& p, Args a) {
         p.window.window_mode = parse_window_mode(a[0]);
         // An unknown word leaves window_mode empty, even after an earlier valid one, and
         // apply_start_settings may then fill it from the settings.
         if (!p.window.window_mode)
           error_line("Unknown --window-mode " + std::string(a[0]) + " (windowed, borderless, fullscreen).");
         return true;
       }},
      {"--parallel-recording", 1,
       [](P& p, Args a) { return p.window.parallel_recording = switched_on(a[0]), true; }},
      {"--paused", 0, [](P& p, Args) { return p.window.paused = true, true; }},
      {"--multi-draw", 1, [](P& p, Args a) { return p.window.multi_draw = switched_on(a[0]), true; }},
      {"--shadow-settings", 1,
       [](P& p, Args a) { return p.window.shadow_settings = std::string(a[0]), true; }},
      {"--headlight-reach", 1, [](P& p, Args a) { return p.window.headlight_reach = real(a[0]), true; }},
      {"--lamp-shadows", 1, [](P& p, Args a) { return p.window.lamp_shadows = integer(a[0]), true; }},
      {"--ground-bounce", 1, [](P& p, Args a) { return p.window.ground_bounce = real(a[0]), true; }},
      {"--lamps-daylight", 1, [](P& p, Args a) { return p.window.lamps_daylight = real(a[0]), true; }},
      {"--light-range", 1, [](P& p, Args a) { return p.window.light_range = real(a[0]), true; }},
      {"--effects", 1, [](P& p, Args a) { return p.window.effects = std::string(a[0]), true; }},
      {"--experimental", 0, [](P& p, Args) { return p.window.experimental = 1, true; }},
      {"--time", 1,
       [](P& p, Args a) {
         p.window.time_of_day = formats::parse_time_seconds(a[0]);
         return p.launch.time_given = true, true;
       }},
      {"--speed", 1,
       [](P& p, Args a) {
         // Without a number the current speed stays, which is 0 once a saved view has been read.
         if (const auto v = strict_number(a[0])) p.window.time_speed = formats::narrow_to_float(*v);
         return true;
       }},
      {"--season", 1,
       [](P& p, Args a) {
         static const char* const names[] = {"spring", "summer", "autumn", "winter"};
         const auto season = index_of(a[0], names);
         if (!season) return error_line("Unknown season: " + std::string(a[0])), false;
         // season_given stops adopt_login from taking the server's season. A saved view sets the
         // season without this flag, so there the server's value wins.
         p.window.season = *season;
         return p.launch.season_given = true, true;
       }},
      {"--weather", 1,
       [](P& p, Args a) {
         // The positions 0 to 2 match the range adopt_login accepts from a server, so a new word
         // here needs that limit raised as well.
         static const char* const names[] = {"clear", "snow", "rain"};
         const auto weather = index_of(a[0], names);
         if (!weather) return error_line("Unknown weather: " + std::string(a[0])), false;
         p.window.weather = *weather;
         return p.launch.weather_given = true, true;
       }},
  };
  return table;
}

// Every "--view" with a name is read, in order; the last one names the mode and target.
bool read_saved_views(ParsedCommandLine& parsed, const std::vector<std::string_view>& options,
                      const fs::path& views_folder) {
  // Held back until the loop is over, because each round tests whether parsed.mode is still
  // "--view".
  std::optional<std::string> pending_mode, pending_target;
  // Stops one word early, as a "--view" at the very end has no name; read_options refuses it
  // through its argument count.
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] != "--view") continue;
    const fs::path file = find_debug_view_in(options[i + 1], views_folder);
    std::string error;
    std::optional<DebugView> view = load_debug_view(file, error);
    if (!view) return error_line("Debug view: " + error), false;
    std::fputs(("debug view: " + file.string() + "\n").c_str(), stdout);
    std::fflush(stdout);
    WindowOptions& w = parsed.window;
    w.time_of_day = view->time_of_day;
    // The saved moment stands still unless "--speed" in the second pass sets it going.
    w.time_speed = 0;
    w.season = formats::low_byte_of(view->season);
    w.weather = formats::low_byte_of(view->weather);
    // A view can only switch this on; a later view without it does not switch it off again.
    if (view->experimental) w.experimental = 1;
    // Started in another mode, a view supplies its settings and initial_view but leaves the mode
    // and target alone.
    if (parsed.mode == "--view") {
      pending_mode = "--" + view->mode;
      pending_target = view->content;
    }
    // Moved last, since the lines above still read from the view.
    w.initial_view = std::move(*view);
  }
  if (parsed.mode == "--view") {
    // No view was named, so there is no mode or target to run.
    if (!pending_mode) return false;
    parsed.mode = *pending_mode;
    parsed.target = *pending_target;
  }
  return true;
}

bool read_options(ParsedCommandLine& parsed, const std::vector<std::string_view>& options) {
  const std::vector<Option>& table = option_table();
  for (size_t i = 0; i < options.size();) {
    // A row matches only if enough words remain, so "--capture-switch 1" at the end of the list is
    // reported as an unknown option.
    const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
      return options[i] == o.name && options.size() - i - 1 >= static_cast<size_t>(o.arguments);
    });
    if (option == table.end()) return error_line("Unknown viewer option: " + std::string(options[i])), false;
    // For an option without arguments at the end of the list this points one past the last word,
    // which its handler must not read.
    if (!option->apply(parsed, options.data() + i + 1)) return false;
    // Arguments are skipped unread, so in "--mp-nick --hdr" the second word is the nick and not an
    // option.
    i += 1 + static_cast<size_t>(option->arguments);
  }
  return true;
}

// Null when the key is absent. The pointer leads into the map, so it must not be kept beyond the
// map's life.
const std::string* setting(const SettingsMap& settings, const char* key) {
  const auto it = settings.find(key);
  return it == settings.end() ? nullptr : &it->second;
}

}  // namespace

ParsedCommandLine parse_viewer_command_line_with(std::string_view mode, std::string_view target,
                                                 const std::vector<std::string_view>& options,
                                                 const SettingsMap& settings, const fs::path& views_folder) {
  ParsedCommandLine parsed;
  parsed.mode = mode;
  parsed.target = target;
  // A "volume" that is no number keeps the default.
  if (const std::string* volume = setting(settings, "volume"))
    if (const auto v = strict_number(*volume))
      parsed.window.volume = static_cast<float>(std::clamp(*v, 0.0, 1.0));
  parsed.window.title = "Tarvelo " + std::string(core::version_string());
  // The order matters: options must come after the views to override them. When a view fails, the
  // options are not read at all, and parsed keeps whatever was set so far, so callers have to look
  // at exit_code first.
  if (!read_saved_views(parsed, options, views_folder) || !read_options(parsed, options))
    parsed.exit_code = 2;
  return parsed;
}

// Only the volume is taken from the settings loaded here; the rest waits for apply_start_settings.
ParsedCommandLine parse_viewer_command_line(std::string_view mode, std::string_view target,
                                            const std::vector<std::string_view>& options) {
  return parse_viewer_command_line_with(mode, target, options, load_settings(), debug_views_folder());
}

// Has to run after parsing, since it relies on fps_given and on an empty window_mode to see what
// the command line left open. A stored limit passes through the same clamp as "--fps-limit".
void apply_start_settings(ParsedCommandLine& parsed, const SettingsMap& settings) {
  if (!parsed.launch.fps_given)
    if (const std::string* limit = setting(settings, "fps_limit"))
      parsed.window.fps_limit = clamp_fps_limit(formats::c_strtol32(*limit));
  if (!parsed.window.window_mode)
    if (const std::string* mode = setting(settings, "window_mode"))
      parsed.window.window_mode = parse_window_mode(*mode);
}

}  // namespace tarvelo::viewer
