/*
 * Deletes the files that installs moved aside, as named in a list, and shortens the list to what
 * remains. recover_install runs first, since it may put files back or add names to the list. Lines
 * that is_moved_aside_name refuses are kept but nothing is deleted for them.
 */
#include "tarvelo/update/old_files.h"
#include "exclusive_file.h"
#include "install_journal.h"
#include "tarvelo/update/install.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace tarvelo::update {

namespace fs = std::filesystem;

// Accepts .old at the end, alone or with one digit from 1 to 9: a.old and a.old3 pass, a.old0,
// a.old12 and a bare .old do not.
bool is_moved_aside_name(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind(".old");
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view rest = std::string_view(name).substr(dot + 4);
  return rest.empty() || (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '9');
}

void remove_old_files(const fs::path& list_path) {
  recover_install(list_path);
  std::ifstream in(list_path, std::ios::binary);
  if (!in) return;
  std::vector<std::string> kept;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const fs::path path(line);
    // Anything could have written the list: it deletes only what an install moves aside, and a link
    // itself, never what it points to.
    if (!path.is_absolute() || !is_moved_aside_name(path)) {
      kept.push_back(line);
      continue;
    }
    std::error_code ec;
    // remove takes a file, a link or an empty folder; only a folder with contents needs
    // remove_all.
    if (!fs::remove(path, ec) && ec == std::errc::directory_not_empty) fs::remove_all(path, ec);
    std::error_code query;
    // A file already gone drops off the list, while one that could not be deleted stays for the
    // next run.
    if (fs::exists(fs::symlink_status(path, query)) && !query) kept.push_back(line);
  }
  in.close();
  std::error_code ec;
  if (kept.empty()) {
    fs::remove(list_path, ec);
    return;
  }
  std::string text;
  for (const std::string& k : kept) text += k + "\n";
  ExclusiveFile out = ExclusiveFile::create(list_path, 0600);
  if (out.ok()) {
    out.write_all(text.data(), text.size());
    out.close();
  }
}

}  // namespace tarvelo::update
