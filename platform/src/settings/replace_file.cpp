/*
 * Replaces a file so that readers find either the old content or the new, never a part. The bytes
 * go to a temporary beside the file, are flushed to disk and only then renamed over it; the folder
 * is flushed last. Temporaries left by killed saves are cleared first.
 */
#include "tarvelo/platform/replace_file.h"

#include "tarvelo/platform/durable_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace tarvelo::platform {
namespace {

// The temporaries of saves killed before their rename: the file's name and the six characters
// mkstemp adds, untouched for a minute (a save of another process now is younger).
void remove_killed_temporaries(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  const std::string prefix = file.filename().string() + ".";
  const auto old_enough = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For a.ini this matches names such as a.ini.Ab12Cd.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      continue;
    std::error_code query;
    // A failed time query returns the earliest time, which would pass as old, so the error is
    // checked after it.
    if (!it->is_regular_file(query) || it->last_write_time(query) > old_enough || query) continue;
    fs::remove(it->path(), query);
  }
}

}  // namespace

bool replace_file(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
  const auto failed = [error] {
    if (error) *error = std::strerror(errno);
    return false;
  };
  remove_killed_temporaries(file);
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failed();
  struct stat old {};
  // The new file takes over the old one's permission bits.
  const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : mode_t{0644};
  (void)::fchmod(fd, mode);  // mkstemp makes it private to the owner
  bool ok = platform::write_all(fd, bytes) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), file.c_str()) == 0) {
    platform::sync_folder(file.parent_path());
    return true;
  }
  // Stores the reason before unlink can change errno.
  failed();
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace tarvelo::platform
