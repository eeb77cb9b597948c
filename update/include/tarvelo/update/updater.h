#pragma once
// The menu's updater: the state, the latest release and the progress of a download, with the
// release check and the install run on one worker thread at a time.

#include "tarvelo/update/http.h"
#include "tarvelo/update/release.h"
#include "tarvelo/update/update_state.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::update {

// A copy of the shared record, taken under the updater's mutex.
struct UpdaterSnapshot {
  UpdateState state = UpdateState::idle;
  std::optional<ReleaseInfo> release;
  std::string message;  // English; translated when shown
  std::string detail;   // never translated
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};

// Where releases come from: the feed's address and the certificates trusted for it.
struct UpdateSource {
  std::string feed_url;  // empty: release_check_url
  std::string ca_file;   // empty: the system's store
};

// The settings "update_url" and "update_ca", read at every call.
UpdateSource update_source_from_settings();

// What the install worker is started with.
struct InstallJob {
  ReleaseInfo release;
  std::filesystem::path game_folder;
  std::filesystem::path download_folder;
  std::filesystem::path list_path;
};

class Updater {
 public:
  // The source is asked when a check or an install starts.
  explicit Updater(std::function<UpdateSource()> source = update_source_from_settings);
  // Cancels a download and waits for the worker.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Both are dropped while the updater is busy; an install also without a release.
  void start_check(std::string_view version);
  void start_install(const std::filesystem::path& game_folder, const std::filesystem::path& download_folder,
                     const std::filesystem::path& list_path);

  UpdaterSnapshot state() const;
  bool busy() const;
  void set_state(UpdateState state, std::string message = {}, std::string detail = {});
  void join_worker();

  // The worker bodies, run on the worker thread (or directly by a caller that wants no thread).
  void run_check(const std::string& version);
  void run_install(const InstallJob& job);

  // Bytes of the download written so far.
  std::atomic<std::uint64_t>& received();
  // Set by the window's Cancel button and by the destructor; read per chunk of a download.
  std::atomic<bool>& cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::update
