/*
 * Lists the imported libraries that neither of two folders nor the caller's system_has can supply.
 * The walk starts at the given file, reads its import table, and goes on into each import that it
 * finds as a file. One set of seen names serves the whole walk, so a name is judged once, for the
 * first file that asks for it.
 */
#include "tarvelo/dllhost/host/missing_imports.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "tarvelo/dllhost/host/library_loader.h"
#include "tarvelo/dllhost/host/pe_imports.h"

namespace fs = std::filesystem;

namespace tarvelo::dllhost {

namespace {

// Imports of imports are followed this deep at most.
constexpr int DEEPEST = 8;

std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// The file `name` in `folder` whatever its case; empty when there is none.
std::string file_in(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  const std::string found = resolve_ignoring_case((fs::path(folder) / name).string());
  std::error_code ec;
  return fs::is_regular_file(found, ec) ? found : std::string();
}

struct Walk {
  std::vector<std::string> folders;
  const std::function<bool(const std::string&)>& system_has;
  std::set<std::string> seen;
  std::vector<std::string> missing;

  void visit(const std::string& file, bool top, int depth) {
    for (const std::string& name : pe_imported_libraries(file)) {
      // The name is folded first, so "A.dll" and "a.dll" count as one. This also ends the
      // recursion when two libraries import each other.
      if (!seen.insert(folded(name)).second) continue;
      std::string found;
      for (const std::string& folder : folders)
        if (found.empty()) found = file_in(folder, name);
      if (!found.empty()) {
        // A library found at the depth limit counts as present, but its own imports are not read.
        if (depth < DEEPEST) visit(found, false, depth + 1);
      } else if (!system_has(name)) {
        // A direct import is listed as "b.dll", one needed by a found library as "c.dll for
        // b.dll".
        missing.push_back(top ? name : name + " for " + fs::path(file).filename().string());
      }
    }
  }
};

}  // namespace

std::vector<std::string> missing_imports(const std::string& file, const std::string& search_folder,
                                         const std::function<bool(const std::string&)>& system_has) {
  Walk walk{{fs::path(file).parent_path().string(), search_folder}, system_has, {}, {}};
  // The starting file counts as seen, so a library that imports it back neither searches for it
  // nor reports it.
  walk.seen.insert(folded(fs::path(file).filename().string()));
  walk.visit(file, true, 0);
  return walk.missing;
}

}  // namespace tarvelo::dllhost
