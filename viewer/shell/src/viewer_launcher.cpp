/*
 * Turns a parsed command line into one viewer run and returns the process exit code. The order
 * matters: options are settled first, then the content root is found, the sources are mounted, and
 * a SceneSetup is filled before a maker builds the scene from it. The window loop runs last, on
 * that finished scene. Steps that can end the run early hand back their own code, so nothing after
 * them starts.
 */
#include "tarvelo/viewer/shell/viewer_launcher.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/source.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/shell/content_paths.h"
#include "tarvelo/viewer/shell/launcher_steps.h"
#include "tarvelo/viewer/shell/viewer_command_line.h"
#include "tarvelo/viewer/shell/window_viewer.h"

namespace tarvelo::viewer {

namespace {

// The installation, or the located root alone; then the "--mount" mods above everything.
std::shared_ptr<core::Vfs> build_content(const ContentPaths& content, const LaunchOptions& launch,
                                         core::VfsConfig& config) {
  // Both branches fill config, because the caller reads the hot reload switch and the reconcile
  // time from it later.
  auto vfs = std::make_shared<core::Vfs>();
  if (content.is_installation_root) {
    config = core::read_vfs_config(content.root);
    core::mount_installation(*vfs, content.root, config);
  } else {
    config = core::default_vfs_config();
    core::MountOptions options;
    options.kind = core::SourceKind::folder;
    vfs->mount_folder(content.root, options);
  }
  for (std::size_t i = 0; i < launch.mounts.size(); ++i) {
    core::MountOptions options;
    options.kind = core::SourceKind::mod;
    // Priorities follow the command line: the first mount gets 1000, the second 1001, so no two
    // mods share a rank.
    options.priority = std::int32_t(1000 + i);
    std::error_code ec;
    // With ec the test cannot throw; a path that is missing or unreadable is simply no directory
    // and goes to mount_archive.
    if (std::filesystem::is_directory(launch.mounts[i], ec))
      vfs->mount_folder(launch.mounts[i], options);
    else
      vfs->mount_archive(launch.mounts[i], options);
  }
  // One rebuild after the last mount covers the root and the mods together.
  vfs->rebuild_index();
  return vfs;
}

void report_content(const ContentPaths& content, const core::Vfs& vfs) {
  const core::VfsStats stats = vfs.stats();
  std::printf("content: %s -> %s (%llu sources, %llu files)\n", content.root.string().c_str(),
              content.target.text.c_str(), static_cast<unsigned long long>(stats.sources),
              static_cast<unsigned long long>(stats.files));
  for (const core::SourceInfo& source : vfs.sources()) {
    // The kind's name is copied into a std::string since %s needs a terminated text; the temporary
    // lives until printf returns.
    std::printf("  %s: %s (%llu files)", std::string(core::source_kind_name(source.kind)).c_str(),
                source.name.c_str(), static_cast<unsigned long long>(source.entry_count));
    if (!source.error.empty()) std::printf(" error: %s", source.error.c_str());
    std::printf("\n");
  }
  // Flushed here so the report is out before the scene starts loading, even when stdout is a pipe.
  std::fflush(stdout);
}

}  // namespace

int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options,
               const SceneMakers& makers) {
  // Exit codes set here: 9 for a server target, 2 when the content or the scene cannot be had, 0
  // for a mode that opens nothing. Other codes come from the parser, the snapshot and activity
  // steps, or the window loop.
  ParsedCommandLine parsed = parse_viewer_command_line(mode, target, options);
  if (parsed.exit_code) return *parsed.exit_code;
  if (!parsed.launch.server.empty()) {
    // The login goes through the play client, which this build does not carry: it cannot succeed.
    std::fprintf(stderr, "Server %s: network play is not part of this build (not connected)\n",
                 parsed.launch.server.c_str());
    std::printf("status: unreachable\n");
    std::fflush(stdout);
    return 9;
  }
  apply_start_settings(parsed, load_settings());
  if (parsed.mode != "--route" && parsed.mode != "--shape") return 0;

  LaunchOptions& launch = parsed.launch;
  const std::optional<DebugView>& view = parsed.window.initial_view;
  // An explicit root wins; the one stored in a debug view only fills the gap. launch refers into
  // parsed, so the choice is kept there too.
  if (!launch.root && view && !view->root.empty()) launch.root = std::filesystem::path(view->root);

  const std::optional<ContentPaths> content = resolve_content_paths(
      parsed.target, launch.root, parsed.mode == "--route" ? "ROUTES" : "GLOBAL/SHAPES");
  if (!content) {
    std::fprintf(stderr, "Cannot locate %s (give an existing path, or --root with a route name).\n",
                 parsed.target.c_str());
    return 2;
  }
  core::VfsConfig config;
  SceneSetup setup;
  setup.vfs = build_content(*content, launch, config);
  setup.content_root = content->root;
  setup.target = content->target;
  setup.consist = launch.consist;
  setup.path = launch.path;
  setup.start_mode = launch.start;
  setup.spawn = launch.spawn;
  setup.situation = launch.situation;
  setup.save_situation = launch.save_situation;
  setup.track_control = launch.track_control;
  report_content(*content, *setup.vfs);
  // Both the command line and the installation must agree; a config that does not mention hot
  // reload counts as agreeing.
  if (launch.hot_reload && config.hotreload.value_or(true)) {
    core::WatchOptions watch;
    watch.debounce = 300;
    watch.reconcile = config.reconcileseconds;
    watch.poll = 5;
    setup.hot_reload = setup.vfs->start_watching(watch);
  }

  // Both steps receive setup before the scene is made from it, and an optional that holds a value
  // ends the run, even when that value is 0.
  if (const std::optional<int> code = read_snapshot_file(launch, parsed.window, setup)) return *code;
  if (const std::optional<int> code = load_launch_activity(parsed.mode, launch, parsed.window, setup))
    return *code;

  const SceneMaker& make = parsed.mode == "--route" ? makers.route : makers.shape;
  auto [scene, error] = make(setup, content->target);
  // Saved views start as a copy of view_base, so root, mode and content must be set here for a
  // view file to find its way back. The mode loses its two dashes: "--route" becomes "route".
  parsed.window.view_base.root = content->root.string();
  parsed.window.content_root = content->root;
  parsed.window.view_base.mode = parsed.mode.substr(2);
  parsed.window.view_base.content = content->target.text;
  if (!scene) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const int code = run_window_viewer(*scene, parsed.window);
  // The scene is destroyed while setup, with its file system and watcher, is still alive.
  scene.reset();
  return code;
}

}  // namespace tarvelo::viewer
