// The player's own paths: a file of his paths folder read as the route's path list takes it, then
// saved again as a save writes it and read back.

#include <tarvelo/formats/route/path_file.h>
#include <tarvelo/fuzz/input.h>
#include <tarvelo/viewer/train/paths/user_paths.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path folder = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path f = base / ("tarvelo-fuzz-user-paths-" + std::to_string(::getpid()));
    fs::remove_all(f, ec);
    fs::create_directories(f);
    return f;
  }();
  std::ofstream(folder / "saved.pat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  formats::TrackPath route_path;
  route_path.name = "A1";
  std::vector<formats::TrackPath> paths{route_path};
  tarvelo::viewer::load_user_paths(paths, folder);
  // The route's own path stays first; the file adds at most one path of the player's.
  if (paths.empty() || paths.front().name != "A1" || paths.size() > 2) std::abort();
  if (paths.size() == 2) {
    if (paths[1].name != "user/saved") std::abort();
    const formats::TrackPath again = formats::parse_path(formats::write_path(paths[1]));
    (void)formats::write_path(again);
  }
  return 0;
}
