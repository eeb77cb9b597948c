#pragma once
// The journal of an install's swap, beside the list of moved-aside files. It names every file the
// install will write and move before it writes any, and says when the swap began and when it
// ended, each step on the disk before the next: an install killed at any point is rolled back
// (or, once ended, finished) by the next start, which leaves the old release or the new one.

#include "tarvelo/update/install.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::update {

std::filesystem::path install_journal_path(const std::filesystem::path& list_path);

class InstallJournal {
 public:
  // Written whole and flushed; null with the error set when it cannot be.
  static std::unique_ptr<InstallJournal> start(const std::filesystem::path& path,
                                               const std::vector<InstallItem>& items, std::string* error);
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Each on the disk when it returns true.
  bool folder_made_next(const std::filesystem::path& folder);
  bool swap_begins();
  bool swap_ended();
  void remove();

 private:
  InstallJournal(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  bool append(const std::string& lines);
  std::filesystem::path path_;
  int fd_ = -1;
};

// Rolls back or finishes the install the journal beside the list describes, and removes the
// journal; nothing when there is none. The list gains what a finished install moved aside.
void recover_install(const std::filesystem::path& list_path);

// Appends the moved-aside files to the list, flushed, leaving out those it names already.
void append_to_old_files_list(const std::filesystem::path& list_path,
                              const std::vector<std::filesystem::path>& moved);

// A test's fault: TARVELO_INSTALL_FAULT_AT=N kills the process at the install's N-th step (a
// journal entry, a folder, a new file written, a rename); read when an install begins.
class InstallFaults {
 public:
  InstallFaults();
  void step();

 private:
  long at_ = 0;
  long count_ = 0;
};

}  // namespace tarvelo::update
