// Release archives installed over a small game folder: a refused archive leaves the folder as it
// was, and no archive writes anything outside it.

#include <tarvelo/fuzz/input.h>
#include <tarvelo/fuzz/memory_file.h>
#include <tarvelo/update/install.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, in memory where the system has such a folder.
fs::path scratch() {
  // With the error code, a missing /dev/shm gives false instead of throwing. The process id keeps
  // fuzzers running side by side out of each other's folders.
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("tarvelo-fuzz-archive-" + std::to_string(::getpid()));
}

void put(const fs::path& file, const std::string& text) {
  // An output stream does not create missing folders, so the parents come first.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Every object under the folder: a file's bytes, a folder's mark.
std::map<std::string, std::string> listing(const fs::path& folder) {
  // Keyed by relative path, so two listings compare equal whatever order the directory was walked
  // in.
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path p = it->path();
    std::string what = "folder";
    // symlink_status looks at the link itself. Following it would record the target's bytes and
    // hide that a file had been replaced by a link.
    if (fs::is_symlink(it->symlink_status()))
      what = "link";
    else if (fs::is_regular_file(it->symlink_status())) {
      std::ifstream in(p, std::ios::binary);
      what = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    out[fs::relative(p, folder).string()] = what;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarvelo::fuzz::MemoryFile archive("fuzz-release.zip");
  static const fs::path root = scratch();
  static const fs::path game = root / "game";
  static const fs::path outside = root / "outside";
  static const fs::path list = root / "update/old_files.txt";
  // Runs once per process, after the paths above are set. The outside folder is then left alone,
  // while the game folder is rebuilt for each input.
  static const bool made = [] {
    fs::remove_all(root);
    put(outside / "victim", "keep");
    return true;
  }();
  (void)made;
  std::error_code ec;
  // Removing what the last input left makes each result depend on the current archive alone.
  fs::remove_all(game, ec);
  fs::remove_all(list.parent_path(), ec);
  put(game / "tarvelo_game", "old menu");
  put(game / "data/readme.txt", "old readme");
  // Both snapshots must be taken before the install, as the checks below compare against them.
  const auto before = listing(game);
  const auto outside_before = listing(outside);

  archive.assign(data, size);
  std::string error;
  const bool installed = tarvelo::update::install_archive(archive.path(), game, list, &error);
  if (listing(outside) != outside_before) std::abort();
  // Catches writes that land beside the game folder, which the listing of outside would not show:
  // an entry placed at root / "x" aborts here.
  for (const auto& entry : fs::directory_iterator(root)) {
    const fs::path name = entry.path().filename();
    if (name != "game" && name != "outside" && name != "update") std::abort();
  }
  // After an install tarvelo_game must be a regular file, not a link to one. After a refusal the
  // listing must be unchanged and the error filled in.
  if (installed) {
    if (!fs::is_regular_file(fs::symlink_status(game / "tarvelo_game"))) std::abort();
  } else if (listing(game) != before || error.empty()) {
    std::abort();
  }
  return 0;
}
