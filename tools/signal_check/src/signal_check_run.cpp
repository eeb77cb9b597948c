/*
 * Runs the whole check: it parses the arguments, mounts the installation and then either prints
 * one diagnostic report or checks routes one after another. The routes share one set of totals,
 * which gives the closing line and the exit code. Wrong arguments go to the error stream with the
 * usage code, while a root that is no folder is reported on the normal output as a failure.
 */
#include "route_report.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/signal_check.h"
#include "tarvelo/tools/signal_shapes.h"

#include <filesystem>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarvelo-signal-check <installation root> [route...] [--asm <file>] [--dump <file>]\n";

// With several routes each listing gets its own file: the route's name before the extension.
std::string dump_file_for(const std::string& file, const std::string& route, bool several) {
  // With one route the given name is used unchanged. With several, out/listing.txt and the route
  // Demo give out/listing_Demo.txt.
  if (!several) return file;
  std::string tag = route;
  // A separator in the route would otherwise turn part of the tag into a folder.
  for (char& c : tag)
    if (c == '/' || c == '\\') c = '_';
  std::filesystem::path p(file);
  const std::string name = p.stem().string() + "_" + tag + p.extension().string();
  return p.replace_filename(name).string();
}

// Lists the folders under ROUTES that hold a sigcfg.dat, in the order the file system lists them.
// Without a valid ROUTES path the list is empty.
std::vector<std::string> routes_with_sigcfg(const core::Vfs& vfs) {
  std::vector<std::string> routes;
  const auto folder = core::VirtualPath::parse("ROUTES");
  if (!folder) return routes;
  for (const core::VfsListEntry& entry : vfs.list(*folder)) {
    if (!entry.is_directory) continue;
    const auto sigcfg = entry.path.join("sigcfg.dat");
    if (sigcfg && vfs.exists(*sigcfg)) routes.emplace_back(entry.path.file_name());
  }
  return routes;
}

int run_diagnostic(const core::Vfs& vfs, const SignalCheckOptions& o, std::ostream& out) {
  // The parser stored exactly as many values as each kind reads here: three for rays, one for
  // lenses or shape. A new kind needs both places changed.
  const auto& v = o.diagnostic_values;
  switch (o.diagnostic) {
    case ShapeDiagnostic::lenses:
      return lens_report(vfs, v.at(0), out);
    case ShapeDiagnostic::rays:
      return ray_report(vfs, v.at(0), v.at(1), v.at(2), out);
    case ShapeDiagnostic::shape:
      return shape_file_report(vfs, v.at(0), out);
    case ShapeDiagnostic::none:
      break;
  }
  return kSignalCheckOk;
}

}  // namespace

int run_signal_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<SignalCheckOptions> options = parse_signal_check_arguments(args);
  if (!options) {
    err << kUsage;
    return kSignalCheckUsage;
  }
  const std::filesystem::path root(options->root);
  std::error_code ec;
  // The error_code form reports a missing or unreadable path as false instead of throwing.
  if (!std::filesystem::is_directory(root, ec)) {
    out << printf_text("installation root %s: not a folder\n", options->root.c_str());
    return kSignalCheckFailed;
  }
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  if (options->diagnostic != ShapeDiagnostic::none) return run_diagnostic(vfs, *options, out);

  // Naming no route means checking those found in the installation.
  const std::vector<std::string> routes = options->routes.empty() ? routes_with_sigcfg(vfs) : options->routes;
  SignalCheckTotals totals;
  for (const std::string& route : routes) {
    const std::string dump =
        options->dump_file ? dump_file_for(*options->dump_file, route, routes.size() > 1) : "";
    check_signal_route(vfs, route, *options, dump, totals, out);
  }
  out << printf_text("total: %zu scripts, %zu with errors, %zu heads\n", totals.scripts, totals.with_errors,
                     totals.heads);
  // Only the failures count decides the exit code; the number of scripts with errors is just
  // printed above.
  return totals.failures > 0 ? kSignalCheckFailed : kSignalCheckOk;
}

}  // namespace tarvelo::tools
