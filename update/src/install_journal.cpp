/*
 * Keeps a text record on disk of the files an install is about to write and swap, and uses it
 * after an interrupted run. InstallJournal writes it: start puts down every item, then append adds
 * the folder, swap and done lines, flushing each. recover_install reads it back through
 * read_journal and branches on the done line: without it roll_back undoes the items, with it the
 * moved-aside names go to the old files list. The journal is unlinked last, so a recovery cut
 * short finds it again at the next call.
 */
#include "install_journal.h"

#include "exclusive_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "tarvelo/platform/durable_writes.h"

namespace tarvelo::update {

namespace fs = std::filesystem;

namespace {

constexpr char kHeader[] = "tarvelo install journal 1\n";

// Asks about the name itself, so a dangling link counts as there. A query that fails reads as
// absent.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

struct JournalItem {
  // An empty old_path marks a target that had no file before, so undoing it means deleting rather
  // than renaming back.
  fs::path target, new_path, old_path;
};

struct Journal {
  std::vector<JournalItem> items;
  std::vector<fs::path> folders;
  bool swap_began = false;
  bool swap_ended = false;
};

// Only whole lines count: a line cut by a kill names nothing. An item whose names are not the
// ones an install gives its files is left alone, whoever wrote it.
Journal read_journal(const fs::path& path) {
  Journal j;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be read or lacks the header gives an empty journal; recover_install then
  // changes no installed file and just drops it.
  if (!text.starts_with(kHeader)) return j;
  std::vector<std::string> lines;
  // sizeof counts the terminating null, hence the - 1: the scan starts right after the header's
  // newline.
  for (std::size_t at = sizeof kHeader - 1; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An item takes four lines. With the keyword at index 0 and four lines read, 0 + 3 < 4 holds
    // and i moves to 3, so the loop's ++i lands on the next keyword. With three lines the item is
    // dropped.
    if (lines[i] == "item" && i + 3 < lines.size()) {
      JournalItem item{lines[i + 1], lines[i + 2], lines[i + 3]};
      i += 3;
      const bool new_fits = item.new_path == with_suffix(item.target, ".new");
      // For the target /g/a, /g/a.old2 passes and /g/b.old does not, so a rollback cannot rename
      // an unrelated file over the target.
      const bool old_fits =
          item.old_path.empty() || (is_moved_aside_name(item.old_path) &&
                                    item.old_path.string().starts_with(item.target.string() + ".old"));
      if (item.target.is_absolute() && new_fits && old_fits) j.items.push_back(std::move(item));
    } else if (lines[i] == "folder" && i + 1 < lines.size()) {
      if (fs::path(lines[i + 1]).is_absolute()) j.folders.emplace_back(lines[i + 1]);
      ++i;
    } else if (lines[i] == "swap") {
      j.swap_began = true;
    } else if (lines[i] == "done") {
      j.swap_ended = true;
    }
  }
  return j;
}

// The last items first: each goes back from wherever the kill left it.
void roll_back(const Journal& j) {
  for (auto it = j.items.rbegin(); it != j.items.rend(); ++it) {
    std::error_code ec;
    const bool new_there = exists_no_follow(it->new_path);
    if (it->old_path.empty()) {
      // A new file still at its own name was never placed, so deleting it is enough. Its absence
      // means it was placed only once the swap had begun; before that it may just not have been
      // written, and the target is left alone.
      if (new_there)
        fs::remove(it->new_path, ec);
      else if (j.swap_began)
        fs::remove(it->target, ec);  // the new file was put where none was
      continue;
    }
    // With the new file still waiting and the target present, the target was not moved and must
    // stay. With the target missing, the kill fell between the two renames and the old file goes
    // back.
    if (exists_no_follow(it->old_path) && (!new_there || !exists_no_follow(it->target)))
      fs::rename(it->old_path, it->target, ec);  // over the new file when it was placed
    if (new_there) fs::remove(it->new_path, ec);
  }
  // Backwards, so that a folder made inside an earlier one goes first and leaves its parent empty.
  for (auto it = j.folders.rbegin(); it != j.folders.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);  // only when empty
  }
}

}  // namespace

fs::path install_journal_path(const fs::path& list_path) {
  return list_path.parent_path() / "install_journal.txt";
}

std::unique_ptr<InstallJournal> InstallJournal::start(const fs::path& path,
                                                      const std::vector<InstallItem>& items,
                                                      std::string* error) {
  std::string text = kHeader;
  // An empty old_path still writes its own empty line, which keeps every item at the four lines
  // read_journal counts on.
  for (const InstallItem& item : items)
    text += "item\n" + item.target.string() + "\n" + item.new_path.string() + "\n" + item.old_path.string() +
            "\n";
  std::error_code ec;
  // The error is not looked at here: without the folder, the unlink or the open below fails and
  // reports it.
  fs::create_directories(path.parent_path(), ec);
  // unlink takes a link itself away, never what it points to.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    if (error) *error = "cannot write the install journal " + path.string();
    return nullptr;
  }
  // O_EXCL refuses a file or link that took the name again after the unlink.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || !platform::write_all(fd, text) || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    if (error) *error = "cannot write the install journal " + path.string();
    return nullptr;
  }
  // The fsync covers the contents, not the name in the folder; without this a power loss could
  // lose the whole journal.
  platform::sync_folder(path.parent_path());
  return std::unique_ptr<InstallJournal>(new InstallJournal(path, fd));
}

// Closes but does not unlink: an install that ends without remove() leaves its journal for
// recover_install.
InstallJournal::~InstallJournal() {
  if (fd_ >= 0) ::close(fd_);
}

bool InstallJournal::append(const std::string& lines) {
  return platform::write_all(fd_, lines) && ::fsync(fd_) == 0;
}

// A folder named here but never made does no harm, as fs::remove in roll_back treats a missing
// path as no error.
bool InstallJournal::folder_made_next(const fs::path& folder) {
  return append("folder\n" + folder.string() + "\n");
}

bool InstallJournal::swap_begins() { return append("swap\n"); }

bool InstallJournal::swap_ended() { return append("done\n"); }

void InstallJournal::remove() {
  if (fd_ >= 0) ::close(fd_);
  // Keeps the destructor from closing a number that may by then belong to another file.
  fd_ = -1;
  ::unlink(path_.c_str());
  platform::sync_folder(path_.parent_path());
}

void append_to_old_files_list(const fs::path& list_path, const std::vector<fs::path>& moved) {
  std::set<std::string> listed;
  {
    std::ifstream in(list_path, std::ios::binary);
    for (std::string line; std::getline(in, line);) listed.insert(line);
  }
  std::string lines;
  // insert also refuses a path given twice in moved, and a recovery run a second time adds nothing
  // new.
  for (const fs::path& p : moved)
    if (listed.insert(p.string()).second) lines += p.string() + "\n";
  if (lines.empty()) return;
  std::error_code ec;
  fs::create_directories(list_path.parent_path(), ec);
  const int fd = ::open(list_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  platform::write_all(fd, lines);
  ::fsync(fd);
  ::close(fd);
}

void recover_install(const fs::path& list_path) {
  const fs::path path = install_journal_path(list_path);
  if (!exists_no_follow(path)) return;
  const Journal j = read_journal(path);
  if (j.swap_ended) {
    std::vector<fs::path> moved;
    for (const JournalItem& item : j.items)
      if (!item.old_path.empty() && exists_no_follow(item.old_path)) moved.push_back(item.old_path);
    append_to_old_files_list(list_path, moved);
  } else {
    roll_back(j);
  }
  // A set, so a folder holding many items is synced once. This comes before the unlink: the
  // renames must be on disk before the record needed to redo them goes.
  std::set<fs::path> folders;
  for (const JournalItem& item : j.items) folders.insert(item.target.parent_path());
  for (const fs::path& folder : folders) platform::sync_folder(folder);
  ::unlink(path.c_str());
  platform::sync_folder(path.parent_path());
}

InstallFaults::InstallFaults() {
  // Text that is no number gives 0, which leaves step() without effect.
  if (const char* at = std::getenv("TARVELO_INSTALL_FAULT_AT")) at_ = std::strtol(at, nullptr, 10);
}

void InstallFaults::step() {
  // With 3, two calls return and the third kills. SIGKILL runs no destructors or handlers, so the
  // disk stays as a real kill would leave it.
  if (at_ > 0 && ++count_ == at_) ::kill(::getpid(), SIGKILL);
}

}  // namespace tarvelo::update
