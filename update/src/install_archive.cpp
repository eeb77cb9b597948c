#include "tarvelo/update/install.h"

#include "exclusive_file.h"
#include "install_journal.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/platform/durable_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

namespace tarvelo::update {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kUnixMaker = 3;

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string outside(const core::ZipEntry& e) {
  return "a path outside the folder in the archive: " + e.stored_name;
}

bool safe_relative_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The file type of an entry made on Unix (0 when the maker gives none).
mode_t unix_type(const core::ZipEntry& e) {
  if ((e.version_made_by >> 8) != kUnixMaker) return 0;
  return static_cast<mode_t>(e.external_attributes >> 16) & S_IFMT;
}

mode_t unix_permissions(const core::ZipEntry& e) {
  if ((e.version_made_by >> 8) != kUnixMaker) return 0;
  return static_cast<mode_t>(e.external_attributes >> 16) & 07777;
}

// The mode a new file takes: the entry's own bits without set-id, sticky or world-write, else
// those of the file it replaces, else 0644.
mode_t mode_for(const core::ZipEntry& e, const fs::path& target, bool menu_program) {
  mode_t mode = unix_permissions(e) & 0755;
  if (mode == 0) {
    struct stat st {};
    mode = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 0755) : 0644;
  }
  if (menu_program) mode |= 0111;
  return mode;
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Makes the folders between the game folder and `parent` one by one, none of them a link; those
// it made are added to `made`, so a failed install can take them away again.
bool make_parents(const fs::path& game_folder, const fs::path& relative_parent, std::vector<fs::path>& made,
                  InstallJournal& journal, InstallFaults& faults, std::string* error) {
  fs::path at = game_folder;
  for (const fs::path& part : relative_parent) {
    at /= part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(at, ec);
    if (fs::is_symlink(st)) {
      set_error(error, "a link in the game folder: " + at.string());
      return false;
    }
    if (fs::is_directory(st)) continue;
    if (!journal.folder_made_next(at)) {
      set_error(error, "cannot write the install journal");
      return false;
    }
    faults.step();
    if (!fs::create_directory(at, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::file_exists);
      set_error(error, "cannot make the folder " + at.string() + ": " + ec.message());
      return false;
    }
    made.push_back(at);
    faults.step();
  }
  return true;
}

// A line break would split the journal's and the list's lines; no release needs one, nor any
// other control character.
bool has_control_character(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The name the file in place is moved aside to: ".old", or ".old1" to ".old9" when an earlier one
// cannot be removed. Empty when nothing is in place.
fs::path old_name_for(const fs::path& target) {
  if (!exists_no_follow(target)) return {};
  fs::path old_name = with_suffix(target, ".old");
  for (int attempt = 1; attempt <= 9; ++attempt) {
    if (!exists_no_follow(old_name)) break;
    std::error_code ec;
    fs::remove(old_name, ec);
    if (exists_no_follow(old_name)) old_name = with_suffix(target, ".old" + std::to_string(attempt));
  }
  return old_name;
}

// An entry named as another entry's ".new" or moved-aside file would be swapped with that
// file: its data would land under the other name or be listed for deletion.
const std::string* clashing_entry(const InstallItem& item, const std::set<std::string>& names,
                                  std::size_t prefix_size) {
  const std::string& stored = item.entry->stored_name;
  const std::string relative = stored.substr(prefix_size);
  if (relative.ends_with(".new") && names.contains(relative.substr(0, relative.size() - 4))) return &stored;
  if (is_moved_aside_name(fs::path(relative)) && names.contains(relative.substr(0, relative.rfind(".old"))))
    return &stored;
  return nullptr;
}

// The program that runs the install is only ever moved aside as the menu program; reached under
// any other name its file would be swapped out from under it.
bool is_running_program(const fs::path& target) {
  static const struct stat self = [] {
    struct stat st {};
    if (::stat("/proc/self/exe", &st) != 0) st.st_ino = 0;
    return st;
  }();
  struct stat st {};
  return self.st_ino != 0 && ::lstat(target.c_str(), &st) == 0 && st.st_dev == self.st_dev &&
         st.st_ino == self.st_ino;
}

// The folders an install made, the deepest first; only empty ones go.
void remove_made_folders(const std::vector<fs::path>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);
  }
}

void roll_back(std::vector<InstallItem>& items, const std::vector<fs::path>& made) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    std::error_code ec;
    if (it->placed) fs::remove(it->target, ec);
    if (it->moved) fs::rename(it->old_path, it->target, ec);
  }
  remove_new_files(items);
  remove_made_folders(made);
}

}  // namespace

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

void remove_new_files(const std::vector<InstallItem>& items) {
  for (const InstallItem& item : items) {
    std::error_code ec;
    fs::remove(item.new_path, ec);
  }
}

bool install_archive(const fs::path& archive_path, const fs::path& game_folder, const fs::path& list_path,
                     std::string* error) {
  // An install killed before this one is undone first: its files would be taken for this one's.
  recover_install(list_path);
  if (has_control_character(game_folder.string())) {
    set_error(error, "a game folder whose name holds a control character: " + game_folder.string());
    return false;
  }
  InstallFaults faults;
  std::string reader_error;
  const auto archive = core::ZipArchive::open(archive_path, &reader_error);
  if (!archive) {
    set_error(error, reader_error);
    return false;
  }
  const auto& entries = archive->entries;

  // One top folder around everything is stripped; names are judged as stored.
  std::string prefix;
  if (!entries.empty()) {
    const std::string& first = entries.front().stored_name;
    if (const auto slash = first.find('/'); slash != std::string::npos) prefix = first.substr(0, slash + 1);
    for (const core::ZipEntry& e : entries) {
      if (!e.stored_name.starts_with(prefix)) {
        prefix.clear();
        break;
      }
    }
  }

  std::vector<InstallItem> items;
  std::set<std::string> seen;
  bool has_menu = false;
  for (const core::ZipEntry& e : entries) {
    // The file system would take the name only up to its NUL: another file's.
    if (const auto nul = e.stored_name.find('\0'); nul != std::string::npos) {
      set_error(error, "a name with a NUL byte in the archive: " + e.stored_name.substr(0, nul) + "\\0" +
                           e.stored_name.substr(nul + 1));
      return false;
    }
    if (has_control_character(e.stored_name)) {
      set_error(error, "a name with a control character in the archive: " + e.stored_name);
      return false;
    }
    if (unix_type(e) == S_IFLNK) {
      set_error(error, "a link in the archive: " + e.stored_name);
      return false;
    }
    if (e.stored_name.ends_with("/") || unix_type(e) == S_IFDIR) continue;
    if (const mode_t type = unix_type(e); type != 0 && type != S_IFREG) {
      set_error(error, "not a plain file in the archive: " + e.stored_name);
      return false;
    }
    const std::string relative = e.stored_name.substr(prefix.size());
    if (!safe_relative_name(relative)) {
      set_error(error, outside(e));
      return false;
    }
    if (!seen.insert(relative).second) {
      set_error(error, "a name twice in the archive: " + e.stored_name);
      return false;
    }
    if (e.uncompressed_size > kMaxEntrySize) {
      set_error(error, "an entry larger than 512 MiB in the archive: " + e.stored_name);
      return false;
    }
    const bool menu = core::to_lower_ascii(relative) == kMenuProgram;
    has_menu = has_menu || menu;
    InstallItem item;
    item.entry = &e;
    item.target = game_folder / fs::path(relative);
    item.new_path = with_suffix(item.target, ".new");
    item.mode = mode_for(e, item.target, menu);
    items.push_back(std::move(item));
  }
  if (!has_menu) {
    set_error(error, "not an Tarvelo archive (no tarvelo_game)");
    return false;
  }
  for (const InstallItem& item : items) {
    if (const std::string* clash = clashing_entry(item, seen, prefix.size())) {
      set_error(error, "a name the install gives another entry's files in the archive: " + *clash);
      return false;
    }
    if (is_running_program(item.target) && item.entry->stored_name.substr(prefix.size()) != kMenuProgram) {
      set_error(error, "the running program under another name in the archive: " + item.entry->stored_name);
      return false;
    }
  }

  for (InstallItem& item : items) item.old_path = old_name_for(item.target);
  const std::unique_ptr<InstallJournal> journal =
      InstallJournal::start(install_journal_path(list_path), items, error);
  if (!journal) return false;
  faults.step();
  std::vector<fs::path> made_folders;
  const auto give_up = [&] {
    remove_new_files(items);
    remove_made_folders(made_folders);
    journal->remove();
  };
  for (InstallItem& item : items) {
    const fs::path relative_parent = item.target.parent_path().lexically_relative(game_folder);
    bool ok = relative_parent == "." ||
              make_parents(game_folder, relative_parent, made_folders, *journal, faults, error);
    if (ok) {
      std::string read_error;
      const auto data = archive->read_entry(*item.entry, &read_error);
      if (!data) {
        set_error(error, item.entry->stored_name + ": " + read_error);
        ok = false;
      } else {
        ExclusiveFile file = ExclusiveFile::create(item.new_path, 0600);
        ok = file.ok() && file.write_all(data->data(), data->size()) && file.set_mode(item.mode) &&
             file.close();
        if (!ok) set_error(error, "cannot write " + item.new_path.string());
      }
    }
    if (!ok) {
      give_up();
      return false;
    }
    faults.step();
  }

  if (!journal->swap_begins()) {
    set_error(error, "cannot write the install journal");
    give_up();
    return false;
  }
  faults.step();
  for (InstallItem& item : items) {
    std::error_code ec;
    if (!item.old_path.empty()) {
      fs::rename(item.target, item.old_path, ec);
      if (ec) {
        set_error(error, "cannot rename " + item.target.string() + ": " + ec.message());
        roll_back(items, made_folders);
        journal->remove();
        return false;
      }
      item.moved = true;
      faults.step();
    }
    fs::rename(item.new_path, item.target, ec);
    if (ec) {
      set_error(error, "cannot put " + item.target.string() + " in place: " + ec.message());
      roll_back(items, made_folders);
      journal->remove();
      return false;
    }
    item.placed = true;
    faults.step();
  }

  // The renames on the disk before the journal says they are done.
  std::set<fs::path> folders;
  for (const InstallItem& item : items) folders.insert(item.target.parent_path());
  for (const fs::path& folder : folders) platform::sync_folder(folder);
  journal->swap_ended();
  faults.step();
  std::vector<fs::path> moved;
  for (const InstallItem& item : items)
    if (item.moved) moved.push_back(item.old_path);
  append_to_old_files_list(list_path, moved);
  faults.step();
  journal->remove();
  if (error) error->clear();
  return true;
}

}  // namespace tarvelo::update
