#pragma once
// The menu's updater: one worker at a time checks for the latest release or downloads and installs
// it; the main thread reads a consistent copy of its state each frame.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::update {

enum UpdateState : std::int32_t {
  idle = 0,
  checking = 1,
  up_to_date = 2,
  available = 3,
  downloading = 4,
  installing = 5,
  installed = 6,
  failed = 7,
};

struct ReleaseInfo {
  std::string tag;
  std::string page;
  std::string whats_new;
  std::string asset_name;
  std::string download_url;
  std::uint64_t size = 0;
  std::string sha256;
  std::string sha256_url;
};

struct UpdaterSnapshot {
  UpdateState state = idle;
  std::optional<ReleaseInfo> release;
  std::string message;
  std::string detail;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};

class Updater {
 public:
  Updater();
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Dropped while busy.
  void start_check(std::string_view current_version);
  // Dropped while busy or when no release is held.
  void start_install(const std::filesystem::path& game_folder, const std::filesystem::path& download_folder,
                     const std::filesystem::path& old_files_list);
  UpdaterSnapshot state() const;
  bool busy() const;
  void set_state(UpdateState state, std::string message, std::string detail);
  void join_worker();

  std::atomic<std::uint64_t>& received();
  std::atomic<bool>& cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::update
