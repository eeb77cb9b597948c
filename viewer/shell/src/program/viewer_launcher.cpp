#include "tarvelo/viewer/shell/program/viewer_launcher.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tarvelo/viewer/shell/network/joining_scene.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/start/viewer_command_line.h"
#include "tarvelo/viewer/shell/start/viewer_start.h"
#include "tarvelo/viewer/shell/window/window_viewer.h"

namespace tarvelo::viewer {

int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options,
               const SceneMakers& makers) {
  ParsedCommandLine parsed = parse_viewer_command_line(mode, target, options);
  if (parsed.exit_code) return *parsed.exit_code;
  // A network game's window opens before the join: the player sees it wait for a train.
  PreparedStart start = prepare_viewer_start(parsed, true);
  if (start.exit_code) return *start.exit_code;
  const ContentPaths* content = &start.content;

  const SceneMaker& make = parsed.mode == "--route" ? makers.route : makers.shape;
  parsed.window.view_base.root = content->root.string();
  parsed.window.content_root = content->root;
  parsed.window.view_base.mode = parsed.mode.substr(2);
  parsed.window.view_base.content = content->target.text;
  // The route's (or the shape's) name tells this window from the menu's "Tarvelo".
  parsed.window.title = "Tarvelo \u2014 " + std::string(content->target.file_name());

  if (start.network_game) {
    JoinRequest request{start.connection, parsed.launch.server,  parsed.launch.nick,
                        start.route,      parsed.launch.console, {}};
    JoiningScene joining(std::move(request), std::string(content->target.file_name()),
                         [&](std::vector<std::uint8_t> world, std::vector<net::Message> leftovers) {
                           finish_network_start(start, parsed, std::move(world));
                           start.setup.leftovers = std::move(leftovers);
                           return make(std::move(start.setup), content->target);
                         });
    const int code = run_window_viewer(joining, parsed.window);
    if (joining.exit_code()) return *joining.exit_code();
    return code;
  }

  auto [scene, error] = make(std::move(start.setup), content->target);
  if (!scene) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const int code = run_window_viewer(*scene, parsed.window);
  scene.reset();
  return code;
}

}  // namespace tarvelo::viewer
