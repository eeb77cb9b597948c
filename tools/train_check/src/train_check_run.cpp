/*
 * Turns the command line into one call of a check and returns its exit code. After the help and
 * usage cases it mounts the installation and gathers the consists, then looks for a mode word in
 * args[2]. A recognised mode gets the words after it; without one the stock survey runs, with test
 * runs if that word is --run.
 */
#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/tools/cab_check.h"
#include "tarvelo/tools/dll_test.h"
#include "tarvelo/tools/shape_inspection.h"
#include "tarvelo/tools/train_check.h"
#include "tarvelo/tools/walk_files.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarvelo-train-check <installation root> [--run]\n"
    "       tarvelo-train-check <installation root> --brake <km/h> <consist> [consist...]\n"
    "       tarvelo-train-check <installation root> --dll <TRAINSET folder> <eng|wag>[!]... [--script "
    "<file>] "
    "[--seconds <s>]\n";

// Text that is not valid UTF-8 is taken as a path in the platform's own encoding instead of ending
// the program.
std::filesystem::path native_root(const std::string& text) {
  try {
    return core::utf8_to_path(text);
  } catch (const core::Utf8ConversionError&) {
    return std::filesystem::path(text);
  }
}

// `strings` is the least size of args, program name and root included. "--brake" needs 5: program,
// root, mode, speed and one consist. With fewer words the mode is not taken and the survey runs.
struct Mode {
  const char* word;
  size_t strings;
};

}  // namespace

// Files from CONSISTS_RTS come before those from CONSISTS, subfolders included. The extension is
// compared in lower case, so "A.CON" is taken too.
std::vector<core::VirtualPath> gather_consists(const core::Vfs& vfs) {
  std::vector<core::VirtualPath> consists;
  const auto take = [&](const core::VfsListEntry& file) {
    if (core::to_lower_utf8(file.path.extension()) == ".con") consists.push_back(file.path);
  };
  for (const char* folder : {"TRAINS/CONSISTS_RTS", "TRAINS/CONSISTS"}) {
    const std::optional<core::VirtualPath> path = core::VirtualPath::parse(folder);
    if (!path) continue;
    for (const core::VfsListEntry& entry : vfs.list(*path)) {
      if (entry.is_directory)
        walk_files(vfs, entry.path, take);
      else
        take(entry);
    }
  }
  return consists;
}

int run_train_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (args.size() < 2) {
    err << kUsage;
    return 2;
  }
  const bool run = args.size() >= 3 && args[2] == "--run";
  const std::filesystem::path root = native_root(args[1]);
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  const std::vector<core::VirtualPath> consists = gather_consists(vfs);

  // These sizes guard the direct uses of args[3] and args[4] below. Words are compared whole, so
  // --brake and --brake-ratio cannot be confused.
  static constexpr Mode kModes[] = {{"--ace-raw", 5}, {"--prim-flags", 3},  {"--shape", 3},  {"--cab", 3},
                                    {"--dll", 3},     {"--brake-ratio", 4}, {"--charge", 5}, {"--brake", 5}};
  std::string mode;
  for (const Mode& m : kModes) {
    if (args.size() >= m.strings && args[2] == m.word) {
      mode = m.word;
      break;
    }
  }
  // The size test is needed because begin() + 3 would lie past the end when just the root is
  // given.
  const std::vector<std::string> rest =
      args.size() > 3 ? std::vector<std::string>(args.begin() + 3, args.end()) : std::vector<std::string>{};
  if (mode == "--ace-raw") return ace_raw(vfs, args[3], args[4], out, err);
  if (mode == "--prim-flags") return prim_flags_survey(vfs, rest, out, err);
  if (mode == "--shape") return shape_summary(vfs, rest, out, err);
  if (mode == "--cab") return cab_check(vfs, rest, out, err);
  if (mode == "--dll") return dll_test(vfs, root, rest, out, err);
  if (mode == "--brake-ratio") return brake_ratio_table(vfs, rest, out);
  if (mode == "--charge") return charge_test(vfs, rest, out, err);
  if (mode == "--brake")
    return brake_test(vfs, consists, std::atof(args[3].c_str()),
                      std::vector<std::string>(args.begin() + 4, args.end()), out, err);
  return stock_survey(vfs, consists, run, out);
}

}  // namespace tarvelo::tools
