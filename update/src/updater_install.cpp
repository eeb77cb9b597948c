/*
 * Carries out an install on the worker thread: it fetches the archive into the download folder,
 * compares its size and SHA-256 with what the release gives, then hands it to install_archive. A
 * step that fails sets a final state and returns, so busy() turns false and another job can start.
 * The source comes from the last check, not from the settings.
 */
#include "tarvelo/core/ascii.h"
#include "tarvelo/update/download.h"
#include "tarvelo/update/install.h"
#include "updater_impl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace tarvelo::update {

namespace fs = std::filesystem;

namespace {

// The download folder may lie in a shared temporary folder: it must be a folder of this user's
// own, not a link that someone else planted.
bool private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  struct stat st {};
  // lstat looks at the path itself, so a link to a folder fails the S_ISDIR test. The error of the
  // create call is not needed: whatever went wrong, this test decides.
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The first word of a ".sha256" body, lower-cased.
std::string first_word(const std::string& body) {
  // "ABC1  game.zip" gives "abc1"; without a separator find_first_of returns npos and the whole
  // body is taken.
  return core::to_lower_ascii(body.substr(0, body.find_first_of(" \t\r\n")));
}

void remove_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

void Updater::run_install(const InstallJob& job) {
  UpdateSource source;
  {
    std::lock_guard lock(impl_->mutex);
    source = impl_->checked_source;
  }
  const TransferOptions options = transfer_options(source);
  // filename() drops any folders in the asset name: "a/b.zip" becomes "b.zip".
  const fs::path destination = job.download_folder / fs::path(job.release.asset_name).filename();
  std::string error;
  if (!private_folder(job.download_folder)) {
    set_state(UpdateState::failed, "The download failed", "cannot write " + destination.string());
    return;
  }
  const std::uint64_t limit = job.release.size != 0 ? job.release.size : kMaxUnknownDownload;
  if (!download(job.release.download_url, destination, impl_->received, impl_->cancel, &error, options,
                limit)) {
    if (impl_->cancel.load())
      set_state(UpdateState::available);
    else
      set_state(UpdateState::failed, "The download failed", error);
    return;
  }
  set_state(UpdateState::installing);

  if (job.release.size != 0) {
    std::error_code ec;
    const auto size = fs::file_size(destination, ec);
    if (ec || size != job.release.size) {
      remove_file(destination);
      set_state(UpdateState::failed, "The download is incomplete");
      return;
    }
  }

  // A digest in the release itself wins; a failed fetch of the separate one leaves expected empty.
  std::string expected = job.release.sha256;
  if (expected.empty() && !job.release.sha256_url.empty()) {
    std::string fetch_error;
    if (const auto body = http_get(job.release.sha256_url, &fetch_error, options))
      expected = first_word(*body);
  }
  // An archive nobody can check is not installed.
  if (!is_sha256_hex(expected)) {
    remove_file(destination);
    set_state(UpdateState::failed, "The download cannot be checked (the release gives no SHA-256)");
    return;
  }
  // sha256_file returns an empty string when it cannot read the file, so that ends as a mismatch
  // too.
  if (sha256_file(destination) != core::to_lower_ascii(expected)) {
    remove_file(destination);
    set_state(UpdateState::failed, "The download is damaged (its SHA-256 does not match)");
    return;
  }

  if (!install_archive(destination, job.game_folder, job.list_path, &error)) {
    set_state(UpdateState::failed, "The update could not be installed", error);
    return;
  }
  remove_file(destination);
  set_state(UpdateState::installed);
}

}  // namespace tarvelo::update
