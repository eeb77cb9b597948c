/*
 * Runs an update check or an install from the command line by driving an Updater and polling it
 * until it is idle. run_release_command starts with a check in either case and prints the release
 * it found, then installs only when the arguments ask for it and name a folder. Results and errors
 * go to the given stream, and the return value is 0 for success and 1 for failure.
 */
#include "tarvelo/update/release_commands.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace tarvelo::update {

namespace fs = std::filesystem;

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(100);
constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kProgressStep = 8 * kMiB;

UpdaterSnapshot wait_idle(Updater& updater) {
  while (updater.busy()) std::this_thread::sleep_for(kPollPeriod);
  // Read after busy() has turned false, so the snapshot shows how the work ended.
  return updater.state();
}

std::string failure(std::string_view what, const UpdaterSnapshot& s) {
  return std::string(what) + s.message + ": " + s.detail;
}

}  // namespace

bool is_release_command(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "--check-update" || args[0] == "--install-latest");
}

int run_release_command(const std::vector<std::string>& args, std::string_view version, std::ostream& out,
                        std::function<UpdateSource()> source) {
  Updater updater(std::move(source));
  updater.start_check(version);
  const UpdaterSnapshot checked = wait_idle(updater);
  if (!checked.release) {
    out << failure("check failed: ", checked) << "\n";
    return 1;
  }
  // Refers into checked, a local copy, so later changes in the updater do not touch it.
  const ReleaseInfo& r = *checked.release;
  const std::string digest = !r.sha256.empty() ? r.sha256 : !r.sha256_url.empty() ? "from the .sha256 file" : "none";
  out << "latest " << r.tag << " (" << r.asset_name << ", " << r.size << " bytes, sha256 " << digest
      << "); this build " << version
      << (checked.state == UpdateState::available ? ": newer, offered" : ": not newer") << "\n";
  out << "summary: " << r.whats_new << "\n";
  // No arguments at all count as a plain check, which also keeps args[0] from being read in an
  // empty vector.
  if (args.empty() || args[0] == "--check-update") return 0;
  if (args.size() < 2) {
    out << "--install-latest <folder>\n";
    return 1;
  }
  const fs::path download_folder = fs::temp_directory_path() / "tarvelo_update";
  const fs::path list_path = download_folder / "old_files.txt";
  const fs::path game_folder(args[1]);
  updater.start_install(game_folder, download_folder, list_path);
  std::uint64_t reported = 0;
  while (updater.busy()) {
    std::this_thread::sleep_for(kPollPeriod);
    const UpdaterSnapshot s = updater.state();
    // Counts from the last amount printed, not from fixed marks: after a line at 20 MB the next
    // comes at 28 MB or more. A fast download may pass several steps between two polls and prints
    // one line for them.
    if (s.received >= reported + kProgressStep) {
      reported = s.received;
      out << "downloaded " << s.received / kMiB << " of " << s.total / kMiB << " MB\n" << std::flush;
    }
  }
  const UpdaterSnapshot done = updater.state();
  if (done.state == UpdateState::installed) {
    out << "installed into " << game_folder.string() << "; old files listed in " << list_path.string() << "\n";
    return 0;
  }
  out << failure("update failed: ", done) << "\n";
  return 1;
}

}  // namespace tarvelo::update
