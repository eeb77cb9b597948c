/*
 * Start-up makes a temporary folder, has openssl write a key and certificate into it, stores an
 * empty route table and spawns the Python server, whose first line of output gives the port. After
 * that a test steers the running server through files in the shared folder: set_routes and put
 * write there, and requests reads the log there. A failed start-up step leaves the port at 0, so
 * check ok before using url. make_zip works without the server and builds an archive through
 * another script.
 */
#pragma once
// The updater tests' outside world: a local HTTPS server of releases with a certificate made for
// the run, and release archives written by a script of their own.

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/paths.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tarvelo::update_tests {

namespace fs = std::filesystem;
using test_support::quote;

inline std::string script(const char* name) {
  return test_support::source_dir() + "/update/tests/tools/" + name;
}

// Writes `out` from a JSON list of entries (see make_zip.py).
inline bool make_zip(const fs::path& out, const std::string& spec_json) {
  // The extension is added to the whole name, so release.zip gets its list in release.zip.json
  // beside it.
  const fs::path spec = fs::path(out).concat(".json");
  test_support::write_file(spec, spec_json);
  const int code =
      test_support::run("python3 " + quote(script("make_zip.py")) + " " + quote(out) + " " + quote(spec));
  fs::remove(spec);
  return code == 0;
}

class ReleaseServer {
 public:
  ReleaseServer() : dir_("tarvelo-release-server") {
    cert_ = dir_ / "cert.pem";
    const fs::path key = dir_ / "key.pem";
    const int made = test_support::run(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
        "/CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        quote(key) + " -out " + quote(cert_) + " 2>/dev/null");
    if (made != 0) return;
    set_routes("{}");
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args{"python3", script("release_server.py"), cert_.string(), key.string(),
                                  dir_.path().string()};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read below would never see the end of the pipe if
    // the child died without printing a port.
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[64] = {};
    if (pid_ > 0 && from && std::fgets(line, sizeof line, from)) port_ = std::atoi(line);
    if (from) std::fclose(from);
  }
  ~ReleaseServer() {
    // The guard matters because kill with -1 would signal every process it may reach. Waiting for
    // the child also means it has ended before dir_ is destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  bool ok() const { return port_ > 0; }
  // The address is the literal IP that the certificate names in its subjectAltName; "localhost"
  // would not match it.
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  const fs::path& cert() const { return cert_; }
  const fs::path& folder() const { return dir_.path(); }
  void set_routes(const std::string& json) { test_support::write_file(dir_ / "routes.json", json); }
  void put(const std::string& name, const std::string& bytes) {
    test_support::write_file(dir_ / name, bytes);
  }
  // The requests so far, one JSON line each.
  std::string requests() const {
    std::error_code ec;
    return fs::exists(dir_ / "requests.log", ec) ? test_support::read_file(dir_ / "requests.log")
                                                 : std::string();
  }
  void forget_requests() const {
    std::error_code ec;
    fs::remove(dir_ / "requests.log", ec);
  }

 private:
  test_support::TempDir dir_;
  fs::path cert_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tarvelo::update_tests
