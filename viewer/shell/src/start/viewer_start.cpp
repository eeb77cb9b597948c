/*
 * Takes a parsed command line to a PreparedStart whose setup holds the mounted content, the target
 * and the launch choices. A network game logs in first, because the reply decides the route,
 * season and weather before content is located. Then come the settings, the mode check, the root,
 * the mounts, the target check, file watching, the world or snapshot, and the launch activity.
 * Failures come back as an exit code, in many cases with a closure that builds the user's message
 * later. finish_network_start is the second half of a network start, run here at once or left for
 * when the window has joined.
 */
#include "tarvelo/viewer/shell/start/viewer_start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/source.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/platform/replace_file.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/network/server_texts.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/start/launcher_steps.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace fs = std::filesystem;

namespace {

// The installation, or the located root alone; then the "--mount" mods above everything.
std::shared_ptr<core::Vfs> build_content(const ContentPaths& content, const LaunchOptions& launch,
                                         core::VfsConfig& config) {
  // config is filled on both branches, since prepare_viewer_start reads its hot reload values
  // afterwards.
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
    // Each later "--mount" gets a higher number: the first has 1000, the third 1002.
    options.priority = std::int32_t(1000 + i);
    std::error_code ec;
    // The error_code form does not throw. A path that is missing or cannot be examined counts as
    // no folder and goes to mount_archive.
    if (fs::is_directory(launch.mounts[i], ec))
      vfs->mount_folder(launch.mounts[i], options);
    else
      vfs->mount_archive(launch.mounts[i], options);
  }
  // Done once after the last mount, so that the index covers all the sources.
  vfs->rebuild_index();
  return vfs;
}

void report_content(const ContentPaths& content, const core::Vfs& vfs) {
  const core::VfsStats stats = vfs.stats();
  std::printf("content: %s -> %s (%llu sources, %llu files)\n", content.root.string().c_str(),
              content.target.text.c_str(), static_cast<unsigned long long>(stats.sources),
              static_cast<unsigned long long>(stats.files));
  for (const core::SourceInfo& source : vfs.sources()) {
    std::printf("  %s: %s (%llu files)", std::string(core::source_kind_name(source.kind)).c_str(),
                source.name.c_str(), static_cast<unsigned long long>(source.entry_count));
    if (!source.error.empty()) std::printf(" error: %s", source.error.c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
}

std::string last_element(const std::string& target) {
  // Handles a trailing slash: "ROUTES/alpha/" has an empty file name after normalising, so its
  // parent "ROUTES/alpha" is asked and gives "alpha".
  fs::path path = fs::path(target).lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  return path.filename().string();
}

// What the login decides before the content is looked for: season, weather and the route. The
// route name comes from outside and becomes a path, so it must be one folder name.
std::optional<int> adopt_login(const net::LoginReply& reply, ParsedCommandLine& parsed, std::string& route) {
  // An option on the command line beats the server, and a value outside the known range leaves the
  // current one in place.
  if (reply.season < 4 && !parsed.launch.season_given) parsed.window.season = reply.season;
  if (reply.weather < 3 && !parsed.launch.weather_given) parsed.window.weather = reply.weather;
  const std::string raw = core::utf16_to_utf8(reply.route);
  route = printable_server_text(raw);
  // The check looks at the raw name, because route has already been made printable and may differ
  // from what was sent. It must come before route is stored as the target.
  if (!is_route_folder_name(raw)) {
    std::fprintf(stderr, "The server plays route %s: not a route folder name\n", route.c_str());
    write_status("no-route " + route);
    return 2;
  }
  // Without a target the server's route is opened. With one, only its last element is compared,
  // ignoring case: "D:/Game/ROUTES/Alpha" agrees with "alpha" and keeps the user's path and mode.
  // On a mismatch the server's route replaces both.
  if (parsed.target.empty()) {
    parsed.mode = "--route";
    parsed.target = route;
  } else if (core::to_lower_utf8(last_element(parsed.target)) != core::to_lower_utf8(route)) {
    std::printf("net: the server plays route %s, not %s: %s is opened\n", route.c_str(),
                parsed.target.c_str(), route.c_str());
    std::fflush(stdout);
    parsed.mode = "--route";
    parsed.target = route;
  }
  return std::nullopt;
}

// A network game's route with "--root" lies under that root's ROUTES, whatever the current
// folder holds.
std::optional<ContentPaths> locate(const ParsedCommandLine& parsed, bool network_game) {
  const LaunchOptions& launch = parsed.launch;
  if (network_game && launch.root) {
    std::optional<core::VirtualPath> path = core::VirtualPath::parse("ROUTES/" + last_element(parsed.target));
    if (!path) return std::nullopt;
    // The true marks the root as an installation, so build_content reads its configuration and
    // mounts it as one.
    return ContentPaths{*launch.root, *path, true};
  }
  // The caller has already limited the mode to "--route" and "--shape", so anything but a route
  // means a shape here.
  return resolve_content_paths(parsed.target, launch.root,
                               parsed.mode == "--route" ? "ROUTES" : "GLOBAL/SHAPES");
}

// The content's own spelling of the server's route folder, or nothing.
std::optional<core::VirtualPath> content_route(const core::Vfs& vfs, const core::VirtualPath& target) {
  const std::optional<core::VirtualPath> routes = core::VirtualPath::parse("ROUTES");
  // Compared in lower case because the server's spelling may differ from the folder's; the entry's
  // own path is returned so that later look-ups use the content's case.
  const std::string key = core::to_lower_utf8(target.file_name());
  for (const core::VfsListEntry& entry : vfs.list(*routes))
    if (entry.is_directory && core::to_lower_utf8(entry.path.file_name()) == key) return entry.path;
  // Second chance for a folder that the listing did not show; the spelling given is then kept.
  if (vfs.is_directory(target)) return target;
  return std::nullopt;
}

// Returns the same object so that callers can write "return fail(...)", which copies it into the
// result. What start already holds, such as network_game, goes along.
PreparedStart& fail(PreparedStart& start, StartFailure failure) {
  start.exit_code = failure.exit_code;
  start.said = std::move(failure.said);
  return start;
}

// A root that is given must be there: a route name under a missing root is no route of it.
std::optional<StartFailure> missing_root(const LaunchOptions& launch) {
  std::error_code ec;
  // No root at all is no failure; it is then left to locate to find the content.
  if (!launch.root || fs::is_directory(*launch.root, ec)) return std::nullopt;
  const std::string root = launch.root->string();
  std::fprintf(stderr, "The RTS folder %s does not exist.\n", root.c_str());
  // The closure owns a copy of the text because it runs after this function has returned. Calling
  // trf only then gives the message in the language set at that moment, while the stderr line
  // stays English.
  return StartFailure{2, [root] { return trf("The RTS folder %s does not exist.", root.c_str()); }};
}

// A folder on disk is there even while it holds nothing that the content file system lists.
std::optional<StartFailure> missing_route(const core::Vfs& vfs, const ContentPaths& content) {
  std::error_code ec;
  // Either place is enough: the mounted content, which may come from a mod, or the plain folder on
  // disk.
  if (vfs.is_directory(content.target) || fs::is_directory(content.root / content.target.text, ec))
    return std::nullopt;
  const std::string route(content.target.file_name());
  const std::string folder = (content.root / content.target.parent().text).string();
  std::fprintf(stderr, "There is no route %s in %s.\n", route.c_str(), folder.c_str());
  return StartFailure{
      2, [route, folder] { return trf("There is no route %s in %s.", route.c_str(), folder.c_str()); }};
}

// A failed save is only printed, so it never stops the start.
void save_copy(const std::vector<std::uint8_t>& bytes, const fs::path& path) {
  const std::string error = save_snapshot_file(bytes, path);
  if (error.empty())
    std::printf("net: snapshot saved to %s\n", path.string().c_str());
  else
    std::printf("net: cannot save the snapshot to %s: %s\n", path.string().c_str(), error.c_str());
  std::fflush(stdout);
}

}  // namespace

std::string save_snapshot_file(const std::vector<std::uint8_t>& bytes, const fs::path& path) {
  std::string error;
  // An empty result means success, so a failure that brings no text of its own must be given one.
  // The bytes are passed as a view with a length, so zeros inside them do not cut the file short.
  if (!platform::replace_file(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error))
    return error.empty() ? std::string("cannot be written") : error;
  return {};
}

// Needs the connection that prepare_viewer_start left in start and moves it into setup, so it can
// run only once for each start.
void finish_network_start(PreparedStart& start, ParsedCommandLine& parsed, std::vector<std::uint8_t> world) {
  const LaunchOptions& launch = parsed.launch;
  SceneSetup& setup = start.setup;
  // Saved before take_snapshot reads the world, so the copy is on disk whatever comes of the
  // reading.
  save_copy(world, settings_folder_cached() / "last_server_snapshot.bin");
  if (!launch.save_snapshot.empty()) save_copy(world, launch.save_snapshot);
  setup.snapshot = take_snapshot(world, printable_server_text(launch.server), launch, parsed.window);
  setup.connection = std::move(start.connection);
  setup.console = launch.console;
}

// Changes parsed as it goes: the login can replace mode and target, the settings fill gaps, and a
// saved view can supply the root. Callers should therefore use parsed as it stands afterwards.
PreparedStart prepare_viewer_start(ParsedCommandLine& parsed, bool join_in_window) {
  PreparedStart start;
  LaunchOptions& launch = parsed.launch;
  std::shared_ptr<net::RtsConnection> connection;
  std::optional<net::LoginReply> login;
  std::string route;
  if (!launch.server.empty()) {
    start.network_game = true;
    connection = std::make_shared<net::RtsConnection>();
    login = connect_to_server(*connection, launch.server, launch.nick, launch.console);
    // Exit code 9 stands for a login or join that gave nothing, apart from the 2 used for a bad
    // mode, root or route.
    if (!login) return start.exit_code = 9, start;
    if (const std::optional<int> code = adopt_login(*login, parsed, route))
      return start.exit_code = code, start;
  }
  apply_start_settings(parsed, load_settings());
  // Checked only after the login, since adopt_login may just have set the mode to "--route".
  if (parsed.mode != "--route" && parsed.mode != "--shape") {
    std::fprintf(stderr, "Unknown viewer mode: %s\n", parsed.mode.c_str());
    return start.exit_code = 2, start;
  }

  const std::optional<DebugView>& view = parsed.window.initial_view;
  // A root stored in a saved view counts only without "--root". It is set before missing_root so
  // that it is tested like a given one.
  if (!launch.root && view && !view->root.empty()) launch.root = fs::path(view->root);
  if (std::optional<StartFailure> failure = missing_root(launch)) return fail(start, std::move(*failure));
  const std::optional<ContentPaths> content = locate(parsed, start.network_game);
  if (!content) {
    std::fprintf(stderr, "Cannot locate %s (give an existing path, or --root with a route name).\n",
                 parsed.target.c_str());
    return fail(start, {2, [target = parsed.target] {
                          return trf(
                              "%s cannot be found: give an existing folder, or --root with a route name.",
                              target.c_str());
                        }});
  }
  start.content = *content;
  core::VfsConfig config;
  SceneSetup& setup = start.setup;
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

  if (start.network_game) {
    const std::optional<core::VirtualPath> folder = content_route(*setup.vfs, content->target);
    if (!folder) {
      std::fprintf(stderr, "The server plays route %s: it is not in %s\n", route.c_str(),
                   content->root.string().c_str());
      write_status("no-route " + route);
      return fail(start, {2, [route] {
                            return trf("The server plays route %s, and it is not in the RTS folder.",
                                       route.c_str());
                          }});
    }
    // Both copies take the content's spelling, so the scene and the caller name the same folder.
    setup.target = start.content.target = *folder;
  } else if (parsed.mode == "--route") {
    if (std::optional<StartFailure> failure = missing_route(*setup.vfs, *content))
      return fail(start, std::move(*failure));
  }
  // Both sides must agree: "--no-hot-reload" or a false in the configuration turns watching off,
  // and a configuration without the entry counts as on. It comes after the target checks, so a
  // start that fails there begins no watching.
  if (launch.hot_reload && config.hotreload.value_or(true)) {
    core::WatchOptions watch;
    watch.debounce = 300;
    watch.reconcile = config.reconcileseconds;
    watch.poll = 5;
    setup.hot_reload = setup.vfs->start_watching(watch);
  }

  if (start.network_game && join_in_window) {
    // The window joins: the rest of the start waits for the world (finish_network_start).
    start.connection = std::move(connection);
    start.route = route;
  } else if (start.network_game) {
    // Without a window to join in, the world is fetched here before the function goes on, and
    // finish_network_start follows directly.
    std::optional<std::vector<std::uint8_t>> world =
        join_session(*connection, launch.server, launch.nick, route, setup.leftovers, launch.console);
    if (!world) return start.exit_code = 9, start;
    start.connection = std::move(connection);
    finish_network_start(start, parsed, std::move(*world));
  } else if (std::optional<StartFailure> failure = read_snapshot_file(launch, parsed.window, setup)) {
    return fail(start, std::move(*failure));
  }
  // Comes last because it works on the setup filled above. When the window joins, it runs before
  // the world has arrived.
  if (std::optional<StartFailure> failure = load_launch_activity(parsed.mode, launch, parsed.window, setup))
    return fail(start, std::move(*failure));
  return start;
}

}  // namespace tarvelo::viewer
