/*
 * Reads a snapshot file into memory, parses it once and uses that one result for the listing, the
 * comparison after writing back and the route check. Parse errors, differing bytes and route
 * problems add up to one count, which decides the exit code.
 */
#include <cstdio>

#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/net_dump.h"

namespace tarvelo::tools {
namespace {

constexpr const char* kUsage =
    "usage: tarvelo-net-dump <snapshot> [--packages] [--root <game folder> --route <name>]\n";

}  // namespace

int run_net_dump(const std::vector<std::string>& args) {
  if (args.empty() || core::asks_for_help(args)) {
    std::fputs(kUsage, stderr);
    return kNetDumpUsage;
  }
  // The first argument is the file whatever it looks like: "--packages" alone is opened as a file
  // name.
  const std::string& file = args[0];
  bool packages = false;
  std::string root, route;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--packages") {
      packages = true;
    } else if ((args[i] == "--root" || args[i] == "--route") && i + 1 < args.size()) {
      (args[i] == "--root" ? root : route) = args[i + 1];
      ++i;
    } else {
      std::fprintf(stderr, "unknown option %s\n", args[i].c_str());
      return kNetDumpUsage;
    }
  }

  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return kNetDumpUsage;
  }
  // A read error (a folder, say) ends the bytes like the end of the file.
  net::Bytes bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(in);
  std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
  if (packages) print_message_tree(bytes, 0, 0);
  const net::Snapshot snapshot = net::read_snapshot(bytes);
  for (const std::string& e : snapshot.errors) std::printf("problem: %s\n", e.c_str());
  print_snapshot(snapshot);
  const bool same = net::write_snapshot(snapshot) == bytes;
  std::printf("written back: %s\n", same ? "the same bytes" : "DIFFERENT bytes");
  std::uint32_t failures = (same ? 0 : 1) + static_cast<std::uint32_t>(snapshot.errors.size());
  if (!route.empty()) {
    // Without a root: the parent of the folder that holds the file, taken from the path as typed.
    const std::filesystem::path root_folder =
        root.empty() ? std::filesystem::path(file).parent_path().parent_path() : std::filesystem::path(root);
    failures += check_snapshot_route(snapshot, root_folder, route);
  }
  std::fflush(stdout);
  // The count itself does not reach the exit code: one problem and fifty both give 1.
  return failures == 0 ? 0 : kNetDumpFailed;
}

}  // namespace tarvelo::tools
