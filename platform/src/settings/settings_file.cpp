#include "tarvelo/platform/replace_file.h"
#include "tarvelo/platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvelo::platform {
namespace fs = std::filesystem;

namespace {

// Held for the whole read-modify-write of a save, so the menu and the simulator saving at once
// both keep their keys. A separate file, since the settings file itself is replaced by rename.
class SaveLock {
 public:
  explicit SaveLock(const fs::path& file) {
    fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};

// A line feed would split the entry when the file is read back and could bring in keys of its
// own; an "=" in a key would move the split.
bool storable(std::string_view key, std::string_view value) {
  return key.find_first_of("=\n") == std::string_view::npos && value.find('\n') == std::string_view::npos;
}

}  // namespace

SettingsMap parse_settings(std::string_view text) {
  SettingsMap settings;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    settings[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return settings;
}

std::string settings_text(const SettingsMap& settings) {
  std::string text;
  // The reader cuts one carriage return from a line's end: a value that ends in one keeps it.
  for (const auto& [key, value] : settings)
    text += key + "=" + value + (value.ends_with('\r') ? "\r\n" : "\n");
  return text;
}

SettingsMap load_settings_file(const fs::path& file) {
  // A folder opens as a stream whose first read throws: it reads as no settings.
  std::error_code ec;
  if (fs::is_directory(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return parse_settings(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

bool save_setting_in(const fs::path& file, std::string_view key, std::string_view value) {
  if (!storable(key, value)) return false;
  // A link is followed, so the file it names is the one replaced.
  std::error_code ec;
  const fs::path target = fs::is_symlink(file, ec) ? fs::weakly_canonical(file, ec) : file;
  const fs::path& path = target.empty() ? file : target;
  SaveLock lock(path);
  SettingsMap settings = load_settings_file(path);
  settings[std::string(key)] = std::string(value);
  return replace_file(path, settings_text(settings));
}

SettingsMap load_settings() { return load_settings_file(settings_file()); }

std::optional<std::string> read_setting(std::string_view key) {
  const SettingsMap settings = load_settings();
  const auto it = settings.find(std::string(key));
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

bool save_setting(std::string_view key, std::string_view value) {
  if (save_setting_in(settings_file(), key, value)) return true;
  // A choice that is not kept is said once, not lost in silence.
  static bool told = false;
  if (storable(key, value) && !told && settings_write_problem().empty()) {
    told = true;
    std::fprintf(stderr, "settings: %s cannot be written: the choices of this run are not kept\n",
                 settings_file().string().c_str());
  }
  return false;
}

std::string settings_write_problem_in(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "the settings folder " + folder.string() + " is not there";
  const fs::path file = folder / "viewer_state.ini";
  if (fs::is_directory(file, ec)) return file.string() + " is a folder";
  // As a save writes: a temporary file beside the settings file.
  std::string probe = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return "the settings folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

const std::string& settings_write_problem() {
  static const std::string problem = [] {
    std::string text = settings_write_problem_in(settings_folder_cached());
    if (!text.empty()) {
      std::fprintf(stderr, "settings: %s; the choices of this run are not kept\n", text.c_str());
      std::fflush(stderr);
    }
    return text;
  }();
  return problem;
}

fs::path read_path_setting(std::string_view key) {
  // Native paths are bytes here; a hand-edited text that is not UTF-8 stays the bytes it is.
  const auto text = read_setting(key);
  return text ? fs::path(*text) : fs::path();
}

bool save_path_setting(std::string_view key, const fs::path& path) {
  return save_setting(key, path.string());
}

}  // namespace tarvelo::platform
