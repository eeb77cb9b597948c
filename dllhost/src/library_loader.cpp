#include "tarvelo/dllhost/host/library_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/elf_needed.h"
#include "tarvelo/dllhost/host/host_text.h"

namespace fs = std::filesystem;

namespace tarvelo::dllhost {

namespace {

// Dependencies of dependencies are followed this deep at most.
constexpr int DEEPEST = 16;

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `folder` named `name` ignoring case: the exact name when it is there.
std::string entry_ignoring_case(const fs::path& folder, const std::string& name) {
  if (present(folder / name)) return name;
  const std::u16string wanted = utf8_to_wide(name);
  std::vector<std::string> matches;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (equal_ignoring_case(utf8_to_wide(entry), wanted)) matches.push_back(entry);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// The file `name` in `folder`, whatever its case; empty when there is none.
std::string find_in(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  const std::string entry = entry_ignoring_case(folder, name);
  if (entry.empty()) return {};
  std::error_code ec;
  const fs::path found = fs::path(folder) / entry;
  return fs::is_regular_file(found, ec) ? found.string() : std::string();
}

// Loads beforehand what `file` needs and the system's loader cannot find, so that opening `file`
// then finds it loaded. What fails here shows when `file` itself is opened.
void load_dependencies(const std::string& file, const std::string& search_folder, std::set<std::string>& seen,
                       int depth) {
  if (depth > DEEPEST) return;
  const std::string own_folder = fs::path(file).parent_path().string();
  for (const std::string& name : elf_needed_libraries(file)) {
    if (name.find('/') != std::string::npos) continue;
    if (::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr) continue;
    std::string found = find_in(own_folder, name);
    if (found.empty()) found = find_in(search_folder, name);
    if (found.empty() || !seen.insert(found).second) continue;
    load_dependencies(found, search_folder, seen, depth + 1);
    ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ::dlerror();
}

}  // namespace

void* open_library(const std::string& path, const std::string& search_folder, std::string* error) {
  std::set<std::string> seen{path};
  load_dependencies(path, search_folder, seen, 0);
  ::dlerror();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && error) {
    const char* why = ::dlerror();
    *error = why ? why : "cannot load " + path;
  }
  return library;
}

void* own_export(void* library, const char* name) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) return nullptr;
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info{};
  if (::dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      ::dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  return holder == own ? symbol : nullptr;
}

std::string resolve_ignoring_case(const std::string& path) {
  if (path.empty() || present(path)) return path;
  fs::path current = path[0] == '/' ? fs::path("/") : fs::path();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string entry = entry_ignoring_case(current.empty() ? fs::path(".") : current, component);
    if (entry.empty()) return path;
    current /= entry;
  }
  return current.string();
}

}  // namespace tarvelo::dllhost
