#include "tarvelo/viewer/shell/program/program_entry.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/viewer/shell/program/ace_upload_check.h"
#include "tarvelo/viewer/shell/program/viewer_launcher.h"
#include "tarvelo/viewer/shell/program/viewer_usage.h"

namespace tarvelo::viewer {

namespace {
// The folder of the program's own assets, shown in the banner.
constexpr const char* assets_folder = "tarvelo_assets";
}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return arguments;
}

int run_program(const std::vector<std::string>& arguments, const SceneMakers& makers) {
  // Line by line even into a file: the menu follows the log as it grows.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("Tarvelo viewer\nassets: %s\nrenderer backend: %s\n", assets_folder,
              renderer::gpu_implementation_name());
  std::fflush(stdout);

  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const size_t n = args.size();
  if (n >= 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(viewer_usage().c_str(), stdout);
    return 0;
  }
  if (n == 2 && args[0] == "--ace") return check_ace_upload(args[1]);
  // Anything else that is no window start is said, not taken for a start that did nothing.
  const auto usage = [](const char* why) {
    std::fprintf(stderr, "tarvelo_viewer: %s\n", why);
    std::fputs(viewer_usage().c_str(), stderr);
    return 2;
  };
  if (n == 0) return usage("nothing to start");
  if (args[0] != "--window") return usage("a start begins with --window");
  const std::vector<std::string_view> from_second(args.begin() + 1, args.end());
  if (n >= 2 && args[1] == "--view") return run_viewer("--view", "", from_second, makers);
  // The scene's option may stand anywhere after --window; its value is the next word.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (args[i] != "--route" && args[i] != "--shape") continue;
    std::vector<std::string_view> rest(args.begin() + 1, args.begin() + std::ptrdiff_t(i));
    rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i) + 2, args.end());
    return run_viewer(args[i], args[i + 1], rest, makers);
  }
  if (std::find(args.begin(), args.end(), "--mp-connect") != args.end())
    return run_viewer("--route", "", from_second, makers);
  return usage("--window needs --route <route>, --shape <file>, --view <view> or --mp-connect <host>");
}

}  // namespace tarvelo::viewer
