/*
 * Reads the menu's command line and either runs one console command or opens the window. The
 * release commands work with an updater of their own and wait for it, while the window hands its
 * options to the Launcher and lets the viewer's loop drive it. When that loop ends after an
 * installed update, the program is started again and told which version it replaces. The value
 * returned is the process's exit code.
 */
#include "tarvelo/game/menu_entry.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tarvelo/core/version_text.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/program_folder.h"
#include "tarvelo/update/updater.h"
#include "tarvelo/viewer/shell/window/window_options.h"
#include "tarvelo/viewer/shell/window/window_viewer.h"

namespace tarvelo::game {

namespace {

// Blocks the calling thread, looking every 100 ms, and returns the snapshot taken after the work
// has ended. Meant for the console commands; in the window it would freeze the frame.
update::UpdaterSnapshot wait_while_busy(update::Updater& updater) {
  while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return updater.state();
}

// Serves both release commands, which share the check and its report. args must not be empty:
// run_menu() has matched its first item already. Returns 0 when the check or the install
// succeeded, else 1.
int run_release_command(const std::vector<std::string>& args) {
  const bool install = args.front() == "--install-latest";
  update::Updater updater;
  updater.start_check(core::version_text());
  update::UpdaterSnapshot state = wait_while_busy(updater);
  // No release means the check brought no answer. An up-to-date build still has a release here and
  // goes on to be reported as "not newer".
  if (!state.release) {
    std::printf("check failed: %s: %s\n", state.message.c_str(), state.detail.c_str());
    return 1;
  }
  // Refers into state, which is assigned anew after the install, so release must not be used
  // beyond that point.
  const update::ReleaseInfo& release = *state.release;
  // A checksum given with the release is named first, then a separate checksum file, else "none".
  const std::string checksum = !release.sha256.empty()       ? release.sha256
                               : !release.sha256_url.empty() ? "from the .sha256 file"
                                                             : "none";
  std::printf("latest %s (%s, %llu bytes, sha256 %s); this build %s%s\n", release.tag.c_str(),
              release.asset_name.c_str(), static_cast<unsigned long long>(release.size), checksum.c_str(),
              std::string(core::version_text()).c_str(),
              state.state == update::available ? ": newer, offered" : ": not newer");
  std::printf("summary: %s\n", release.whats_new.c_str());
  if (!install) return 0;
  // The folder is asked for only after the check, so its lack ends the run with the release
  // already printed. Whether the release is newer plays no part: the install also goes ahead over
  // an equal version.
  if (args.size() < 2) {
    std::printf("--install-latest <folder>\n");
    return 1;
  }
  std::error_code error;
  const std::filesystem::path downloads = std::filesystem::temp_directory_path(error) / "tarvelo_update";
  const std::filesystem::path old_files = downloads / "old_files.txt";
  const std::filesystem::path folder = utf8_to_wide(args[1]);
  updater.start_install(folder, downloads, old_files);
  std::uint64_t reported = 0;
  while (updater.busy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const update::UpdaterSnapshot now = updater.state();
    // Reports about every 8 MB rather than on each look. If 9000000 bytes have come in, it prints
    // 8 MB, and the next line waits for 17388608.
    if (now.received >= reported + 8388608) {
      reported = now.received;
      std::printf("downloaded %llu of %llu MB\n", static_cast<unsigned long long>(now.received / 1048576),
                  static_cast<unsigned long long>(now.total / 1048576));
      // Output to a pipe or a file is buffered in blocks, so without the flush the progress would
      // appear late.
      std::fflush(stdout);
    }
  }
  state = updater.state();
  if (state.state == update::installed) {
    std::printf("installed into %s; old files listed in %s\n", args[1].c_str(), old_files.c_str());
    return 0;
  }
  std::printf("update failed: %s: %s\n", state.message.c_str(), state.detail.c_str());
  return 1;
}

// Printed as it stands, line breaks included. The --capture and --updated options that
// run_window() takes are not listed in it.
std::string menu_usage() {
  return R"(usage: tarvelo_game [--tab single|network|settings|graphics|info] [--no-update-check]
       tarvelo_game --print-command            the simulator's command lines that the settings give
       tarvelo_game --check-update             asks for the latest release
       tarvelo_game --install-latest <folder>  installs the latest release into the folder
       tarvelo_game --help                     this text
The menu opens its window, where the player chooses the trip and starts the simulator.
The RTS folder (the installation with ROUTES, TRAINS, GLOBAL) is the one saved as "root" in the
settings, else the first folder with a ROUTES folder at or above the working folder or the menu's
folder (six levels up at most); the Settings tab changes it.
The settings and tarvelo.log lie in $XDG_DATA_HOME/Tarvelo (~/.local/share/Tarvelo), or beside the
menu when a file portable.txt is there.
)";
}

// The summary and both command lines; a line that cannot be built is empty, and why is said on
// standard error. Without any command line the run fails.
int print_commands(const Launcher& launcher) {
  // Both commands are built before anything is printed, and the output keeps its three lines even
  // when one is empty, so a reader can rely on their positions.
  const std::string single = launcher.single_command(), network = launcher.network_command();
  std::printf("%s\n%s\n%s\n", launcher.summary_text().c_str(), single.c_str(), network.c_str());
  // Standard output goes out before the reasons on standard error, which keeps the order when both
  // end in one terminal or file.
  std::fflush(stdout);
  if (single.empty())
    std::fprintf(stderr, "no single-player command: %s\n", launcher.command_problem(0).c_str());
  if (network.empty()) std::fprintf(stderr, "no network command: %s\n", launcher.command_problem(1).c_str());
  return single.empty() && network.empty() ? 1 : 0;
}

// Applies the options in the order given, then stays in the viewer's loop until the window closes.
// Unknown arguments are passed over without a message.
int run_window(Launcher& launcher, const std::vector<std::string>& args,
               const std::filesystem::path& folder) {
  viewer::WindowOptions options;
  options.menu_window = true;
  // The simulator's window carries the route's name beside it: the two are told apart.
  options.title = "Tarvelo";
  options.msaa = 1;
  options.sound = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option that needs a value but stands last is ignored. Otherwise ++i takes the value, so
    // it is not read as an option in the next round.
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--no-update-check") {
      launcher.set_update_check(false);
    } else if (args[i] == "--tab" && has_value) {
      launcher.select_tab(args[++i]);
    } else if (args[i] == "--capture" && has_value) {
      // A capture run makes no automatic update check, so no update popup can come from one.
      options.capture_path = args[++i];
      options.capture_at = 1.0f;
      launcher.set_update_check(false);
    } else if (args[i] == "--updated" && has_value) {
      launcher.set_updated_from(args[++i]);
    }
  }
  // restart_requested() is read after the loop has ended; poll_update() sets the flag behind it
  // once an update is installed. This process still runs the old build, so its own version text is
  // what the new one gets as --updated.
  const int code = viewer::run_window_viewer(launcher, options);
  if (launcher.restart_requested())
    start_program(folder / "tarvelo_game", {"--updated", std::string(core::version_text())});
  return code;
}

}  // namespace

// The commands count only as the first argument; "--tab info --help" opens the window. The
// Launcher is built before the choice, so the release and help commands pay for it too.
int run_menu(int argc, char** argv) {
  const std::filesystem::path folder = program_folder(argc > 0 ? argv[0] : nullptr);
  Launcher launcher(folder);
  // The smaller of argc and 1 skips the program's name and still gives an empty list when argc is
  // 0.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (!args.empty() && (args.front() == "--check-update" || args.front() == "--install-latest"))
    return run_release_command(args);
  if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
    std::fputs(menu_usage().c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args.front() == "--print-command") return print_commands(launcher);
  return run_window(launcher, args, folder);
}

}  // namespace tarvelo::game
