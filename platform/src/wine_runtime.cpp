#include "tarvelo/platform/wine_runtime.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "tarvelo/platform/child_process.h"
#include "tarvelo/platform/unique_fd.h"

extern char** environ;

namespace tarvelo::platform {

namespace fs = std::filesystem;

namespace {

// Our mark of a prefix that wineboot finished (its registry files appear only when the lasting
// server writes them).
constexpr const char* MADE_MARK = ".tarvelo-prefix-made";

bool prefix_made(const fs::path& prefix) {
  std::error_code ec;
  return fs::exists(prefix / MADE_MARK, ec);
}

// Runs the program with the environment and waits; its output goes to /dev/null, and it holds
// none of our descriptors (the server and the services it starts outlive us, and a pipe whose
// reader waits for its end would wait for them). The exit code, or -1 when it could not run.
int run(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env) {
  std::optional<ChildProcess> child = ChildProcess::spawn(program, args, nullptr, -1, {}, &env);
  if (!child) return -1;
  return child->wait(-1).value_or(-1);
}

// The server's folder is made ours alone: another user's folder there could hold a socket of his.
bool own_private_folder(const fs::path& folder, std::string& why) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)) {
    why = folder.string() + " is not a private folder of this user";
    return false;
  }
  return true;
}

fs::path beside_wine(const char* name) {
  const fs::path wine = wine_program();
  if (wine.empty()) return {};
  std::error_code ec;
  const fs::path there = wine.parent_path() / name;
  return fs::exists(there, ec) ? there : fs::path(name);
}

}  // namespace

fs::path wine_program() {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const fs::path candidate = fs::path(list.substr(start, end - start)) / "wine";
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

fs::path wine_prefix_folder() {
  if (const char* set = std::getenv("WINEPREFIX"); set && set[0] == '/') return set;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return fs::path(xdg) / "tarvelo" / "wine";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return fs::path(home) / ".cache" / "tarvelo" / "wine";
  return {};
}

bool wine_prefix_made(const fs::path& prefix) { return !prefix.empty() && prefix_made(prefix); }

fs::path wine_server_folder(const fs::path& prefix) {
  // Wine's server socket lies below this folder, whose path must leave room in a socket address
  // (108 bytes) for Wine's own "/wine-XXXXXX/server-<device>-<inode>/socket".
  constexpr std::size_t kMostLength = 50;
  fs::path beside = prefix;
  beside += ".server";
  if (!prefix.empty() && beside.native().size() <= kMostLength) return beside;
  return fs::path("/tmp") / ("tarvelo-wine-" + std::to_string(::geteuid()));
}

std::vector<std::string> wine_environment(const fs::path& prefix) {
  static const char* const OWN[] = {"WINEPREFIX=", "WINEARCH=", "WINEDEBUG=", "WINEDLLOVERRIDES=", "TMPDIR="};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    bool own = false;
    for (const char* o : OWN) own = own || std::strncmp(*e, o, std::strlen(o)) == 0;
    if (!own) env.emplace_back(*e);
  }
  env.push_back("WINEPREFIX=" + prefix.string());
  env.emplace_back("WINEARCH=win32");
  env.emplace_back("WINEDEBUG=-all");
  // No debugger for an unhandled crash; no browser or .NET engine to install into a new prefix.
  env.emplace_back("WINEDLLOVERRIDES=winedbg.exe=d;mscoree=d;mshtml=d");
  // Wine finds a prefix's server under TMPDIR: callers with other values would start a second
  // server on the same prefix, and each writes its own registry back over the other's.
  env.push_back("TMPDIR=" + wine_server_folder(prefix).string());
  return env;
}

bool prepare_wine_prefix(const fs::path& prefix, const std::function<void(const std::string&)>& progress,
                         std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (wine_program().empty()) return fail("Wine is not installed (no wine program on the PATH)");
  if (prefix.empty()) return fail("no folder for the Wine prefix: neither XDG_CACHE_HOME nor HOME is set");
  std::error_code ec;
  // The server needs the folder; made first, it also keeps each Wine program started after this
  // from handing the server its own output to hold open.
  fs::create_directories(prefix, ec);
  if (ec) return fail("cannot make " + prefix.string() + ": " + ec.message());
  if (std::string why; !own_private_folder(wine_server_folder(prefix), why)) return fail(why);
  const std::vector<std::string> env = wine_environment(prefix);
  const std::string server = beside_wine("wineserver").string();
  // A server that stays: each host started after it starts in a fraction of a second. One already
  // there answers 2.
  const bool new_server = run(server, {"-p" + std::to_string(WINE_SERVER_LINGER_SECONDS)}, env) == 0;
  // The first Wine program of a new server starts its services, which live as long as the server:
  // started here, they hold none of a host's output open.
  if (prefix_made(prefix)) {
    if (new_server) run(wine_program().string(), {"cmd.exe", "/c", "exit"}, env);
    return true;
  }
  // One maker at a time; the others wait and find it made.
  UniqueFd lock(::open((prefix.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.get() < 0) return fail("cannot lock " + prefix.string() + ".lock: " + std::strerror(errno));
  while (::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  if (prefix_made(prefix)) return true;
  if (progress)
    progress("making the Wine prefix " + prefix.string() + " for locomotive DLLs (once, a few seconds)");
  const int code = run(beside_wine("wineboot").string(), {"-i"}, env);
  std::error_code drive_error;
  if (code != 0 || !fs::exists(prefix / "drive_c", drive_error))
    return fail("wineboot -i failed for " + prefix.string() + " (exit code " + std::to_string(code) + ")");
  UniqueFd mark(::open((prefix / MADE_MARK).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  run(server, {"-p" + std::to_string(WINE_SERVER_LINGER_SECONDS)}, env);
  return true;
}

}  // namespace tarvelo::platform
