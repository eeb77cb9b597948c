/*
 * Takes a start from its command line to the closed window and returns the exit code. The options
 * are parsed, the start is prepared, and then either a local scene is made at once or a
 * JoiningScene opens first and makes it when the world has arrived. Failures with something to say
 * are shown in a window of their own, and keep their exit code.
 */
#include "tarvelo/viewer/shell/program/viewer_launcher.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tarvelo/viewer/shell/network/joining_scene.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/start/start_failure.h"
#include "tarvelo/viewer/shell/start/viewer_command_line.h"
#include "tarvelo/viewer/shell/start/viewer_start.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/window/window_viewer.h"

namespace tarvelo::viewer {

namespace {

// The failure stands in the window until the player closes it; the start failed all the same.
int show_start_failure(int exit_code, ScreenText said, WindowOptions window) {
  // With no text to show or no window system the exit code alone reports the failure.
  if (!said || !window_system_available()) return exit_code;
  window.title = "Tarvelo";
  window.initial_view.reset();
  std::unique_ptr<ViewerScene> scene = make_start_failure_scene(std::move(said));
  run_window_viewer(*scene, window);
  return exit_code;
}

}  // namespace

int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options,
               const SceneMakers& makers) {
  ParsedCommandLine parsed = parse_viewer_command_line(mode, target, options);
  // The parser may settle the run itself; its code, even 0, then ends the program here.
  if (parsed.exit_code) return *parsed.exit_code;
  settings_write_problem();  // said on standard error now; the scene shows it
  // A network game's window opens before the join: the player sees it wait for a train.
  PreparedStart start = prepare_viewer_start(parsed, true);
  if (start.exit_code) return show_start_failure(*start.exit_code, std::move(start.said), parsed.window);
  const ContentPaths* content = &start.content;

  const SceneMaker& make = parsed.mode == "--route" ? makers.route : makers.shape;
  parsed.window.view_base.root = content->root.string();
  parsed.window.content_root = content->root;
  // Drops the two dashes: "--route" is kept as "route".
  parsed.window.view_base.mode = parsed.mode.substr(2);
  parsed.window.view_base.content = content->target.text;
  // The route's (or the shape's) name tells this window from the menu's "Tarvelo".
  parsed.window.title = "Tarvelo \u2014 " + std::string(content->target.file_name());

  if (start.network_game) {
    JoinRequest request{start.connection, parsed.launch.server,  parsed.launch.nick,
                        start.route,      parsed.launch.console, {}};
    JoiningScene joining(std::move(request), std::string(content->target.file_name()),
                         [&](std::vector<std::uint8_t> world, std::vector<net::Message> leftovers) {
                           // Runs while the window loop below is going, and uses start, parsed and
                           // content by reference. The setup is moved into make last, so the world
                           // and the leftover messages must be put in before that.
                           finish_network_start(start, parsed, std::move(world));
                           start.setup.leftovers = std::move(leftovers);
                           return make(std::move(start.setup), content->target);
                         });
    const int code = run_window_viewer(joining, parsed.window);
    // The join's own exit code, when it has one, takes precedence over the window's.
    if (joining.exit_code()) return *joining.exit_code();
    return code;
  }

  auto [scene, error] = make(std::move(start.setup), content->target);
  if (!scene) {
    std::fprintf(stderr, "%s\n", error.c_str());
    // The lambda keeps its own copy of the error and builds the translated sentence when it is
    // called.
    return show_start_failure(
        2, [why = error] { return trf("The content cannot be shown: %s", why.c_str()); }, parsed.window);
  }
  const int code = run_window_viewer(*scene, parsed.window);
  scene.reset();
  return code;
}

}  // namespace tarvelo::viewer
