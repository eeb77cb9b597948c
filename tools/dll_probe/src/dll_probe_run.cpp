/*
 * Runs the probe from its arguments to the end of input. It mounts the content, loads the route's
 * track network and makes the DLL folder, and only then reads requests, handing each line to
 * answer with the shared state. Trouble during set-up goes to the error stream and decides the
 * exit code, while a failed request is just an answer line.
 */
#include <stdlib.h>

#include <cstdlib>
#include <istream>
#include <ostream>

#include <tarvelo/core/installation.h>

#include "dll_probe_answer.h"
#include "probe_text.h"
#include "tarvelo/tools/dll_probe.h"

namespace tarvelo::tools {
namespace {

constexpr const char* kUsage = "usage: tarvelo-dll-probe [--host PATH] ROOT ROUTE\n";

// The DLLs of the content go into a folder of this process alone, removed when it ends.
class PrivateFolder {
 public:
  bool make() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp writes the final name over the X's, so
    // the pattern must be a writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelo-dll-probe-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    path_ = pattern;
    return true;
  }
  ~PrivateFolder() {
    std::error_code ec;
    // path_ stays empty unless make succeeded, so nothing is removed otherwise. The error_code
    // form keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int run_dll_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  std::vector<std::string> rest = args;
  std::filesystem::path host;
  if (rest.size() >= 2 && rest[0] == "--host") {
    host = rest[1];
    rest.erase(rest.begin(), rest.begin() + 2);
  }
  // An empty PATH after --host is refused, since an empty host in the state selects the default
  // one. The dash test catches options put after ROOT.
  if (rest.size() != 2 || rest[0].empty() || rest[1].empty() || rest[0][0] == '-' || rest[1][0] == '-' ||
      (args.size() > 2 && args[0] == "--host" && host.empty())) {
    err << kUsage;
    return kDllProbeUsage;
  }
  PrivateFolder dlls;  // outlives the state, whose consists load from it
  dll_probe::ProbeState state;
  state.host = host;
  state.vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*state.vfs, rest[0], core::read_vfs_config(rest[0]));
  const auto folder = core::VirtualPath::parse("ROUTES")->join(rest[1]);
  if (!folder || folder->above_root) {
    err << "error route folder not valid: " << rest[1] << '\n';
    return kDllProbeLoadFailed;
  }
  state.route = *folder;
  std::string error;
  state.network = simulation::load_track_network(*state.vfs, *folder, &error);
  if (!state.network) {
    err << "error " << dll_probe::one_line(error) << '\n';
    return kDllProbeLoadFailed;
  }
  if (!dlls.make()) {
    err << "error cannot make a folder for the DLLs in the temporary folder\n";
    return kDllProbeLoadFailed;
  }
  state.dll_folder = dlls.path();
  std::string line;
  // Each line is flushed at once, so a caller that waits on a pipe for its answer does not hang.
  while (std::getline(in, line))
    for (const std::string& written : dll_probe::answer(state, line)) out << written << '\n' << std::flush;
  return kDllProbeOk;
}

}  // namespace tarvelo::tools
