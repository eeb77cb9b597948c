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

update::UpdaterSnapshot wait_while_busy(update::Updater& updater) {
  while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return updater.state();
}

int run_release_command(const std::vector<std::string>& args) {
  const bool install = args.front() == "--install-latest";
  update::Updater updater;
  updater.start_check(core::version_text());
  update::UpdaterSnapshot state = wait_while_busy(updater);
  if (!state.release) {
    std::printf("check failed: %s: %s\n", state.message.c_str(), state.detail.c_str());
    return 1;
  }
  const update::ReleaseInfo& release = *state.release;
  const std::string checksum = !release.sha256.empty()       ? release.sha256
                               : !release.sha256_url.empty() ? "from the .sha256 file"
                                                             : "none";
  std::printf("latest %s (%s, %llu bytes, sha256 %s); this build %s%s\n", release.tag.c_str(),
              release.asset_name.c_str(), static_cast<unsigned long long>(release.size), checksum.c_str(),
              std::string(core::version_text()).c_str(),
              state.state == update::available ? ": newer, offered" : ": not newer");
  std::printf("summary: %s\n", release.whats_new.c_str());
  if (!install) return 0;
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
    if (now.received >= reported + 8388608) {
      reported = now.received;
      std::printf("downloaded %llu of %llu MB\n", static_cast<unsigned long long>(now.received / 1048576),
                  static_cast<unsigned long long>(now.total / 1048576));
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

int run_window(Launcher& launcher, const std::vector<std::string>& args,
               const std::filesystem::path& folder) {
  viewer::WindowOptions options;
  options.menu_window = true;
  // The simulator's window carries the route's name beside it: the two are told apart.
  options.title = "Tarvelo";
  options.msaa = 1;
  options.sound = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--no-update-check") {
      launcher.set_update_check(false);
    } else if (args[i] == "--tab" && has_value) {
      launcher.select_tab(args[++i]);
    } else if (args[i] == "--capture" && has_value) {
      options.capture_path = args[++i];
      options.capture_at = 1.0f;
      launcher.set_update_check(false);
    } else if (args[i] == "--updated" && has_value) {
      launcher.set_updated_from(args[++i]);
    }
  }
  const int code = viewer::run_window_viewer(launcher, options);
  if (launcher.restart_requested())
    start_program(folder / "tarvelo_game", {"--updated", std::string(core::version_text())});
  return code;
}

}  // namespace

int run_menu(int argc, char** argv) {
  const std::filesystem::path folder = program_folder(argc > 0 ? argv[0] : nullptr);
  Launcher launcher(folder);
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (!args.empty() && (args.front() == "--check-update" || args.front() == "--install-latest"))
    return run_release_command(args);
  if (!args.empty() && args.front() == "--print-command") {
    std::printf("%s\n%s\n%s\n", launcher.summary_text().c_str(), launcher.single_command().c_str(),
                launcher.network_command().c_str());
    return 0;
  }
  return run_window(launcher, args, folder);
}

}  // namespace tarvelo::game
