#pragma once
// Names of the objects that the client creates and the host opens: the name N travels on the
// host's command line as it is; its key K (N without a leading "Local\") names the POSIX
// shared-memory object "/K" and the FIFOs "/dev/shm/K.req" and "/dev/shm/K.rep".

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::dllhost {

inline constexpr std::string_view NAME_PREFIX = "Local\\";
inline constexpr std::string_view FIFO_FOLDER = "/dev/shm/";

// "Local\tarvelo-dllhost-<pid>-<n>", decimal without padding.
inline std::string object_name(std::uint32_t pid, std::uint32_t n) {
  // Appended in place: GCC 12 warns falsely of bounds in a chain of + on a temporary string.
  std::string name(NAME_PREFIX);
  name += "tarvelo-dllhost-";
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(n);
  return name;
}

// The key of a name; empty when the name cannot name a single object in the shared-memory folder
// (nothing left, a slash, a leading dot, or too long for a file name with its suffix).
inline std::string object_key(std::string_view name) {
  if (name.substr(0, NAME_PREFIX.size()) == NAME_PREFIX) name.remove_prefix(NAME_PREFIX.size());
  if (name.empty() || name.size() > 200 || name.front() == '.' || name.find('/') != name.npos ||
      name.find('\0') != name.npos)
    return {};
  return std::string(name);
}

inline std::string view_object(const std::string& key) { return "/" + key; }
inline std::string request_fifo(const std::string& key) { return std::string(FIFO_FOLDER) + key + ".req"; }
inline std::string reply_fifo(const std::string& key) { return std::string(FIFO_FOLDER) + key + ".rep"; }

}  // namespace tarvelo::dllhost
