/*
 * Runs checks and installs on one worker thread and lets other threads read their progress. A
 * start call refuses while a job is busy, joins the finished worker, resets the shared record
 * under the mutex and launches the next job, which reports back through that record. The byte
 * count and the cancel flag are atomics, so a transfer can use them without the lock.
 */
#include "tarvelo/update/updater.h"

#include "tarvelo/platform/settings_store.h"
#include "updater_impl.h"

namespace tarvelo::update {

UpdateSource update_source_from_settings() {
  UpdateSource s;
  s.feed_url = platform::read_setting("update_url").value_or("");
  s.ca_file = platform::read_setting("update_ca").value_or("");
  return s;
}

TransferOptions transfer_options(const UpdateSource& source) {
  TransferOptions o;
  o.ca_file = source.ca_file;
  o.api_host = api_host(source.feed_url.empty() ? release_check_url : std::string_view(source.feed_url));
  return o;
}

Updater::Updater(std::function<UpdateSource()> source) : impl_(std::make_unique<Impl>()) {
  impl_->source = source ? std::move(source) : update_source_from_settings;
}

Updater::~Updater() {
  // The flag comes first so that a running transfer can stop early; the join must follow, since
  // destroying a joinable std::thread ends the program.
  impl_->cancel = true;
  join_worker();
}

std::atomic<bool>& Updater::cancel() { return impl_->cancel; }
std::atomic<std::uint64_t>& Updater::received() { return impl_->received; }

UpdaterSnapshot Updater::state() const {
  // One lock covers the copied fields, so state, release and message belong together; received may
  // be newer.
  std::lock_guard lock(impl_->mutex);
  UpdaterSnapshot s;
  s.state = impl_->state;
  s.release = impl_->release;
  s.message = impl_->message;
  s.detail = impl_->detail;
  s.total = impl_->total;
  s.received = impl_->received.load();
  return s;
}

bool Updater::busy() const {
  std::lock_guard lock(impl_->mutex);
  const UpdateState s = impl_->state;
  return s == UpdateState::checking || s == UpdateState::downloading || s == UpdateState::installing;
}

void Updater::set_state(UpdateState state, std::string message, std::string detail) {
  // Takes the lock itself, so a caller must not hold it. The release stays, which lets an install
  // be started again after a cancel.
  std::lock_guard lock(impl_->mutex);
  impl_->state = state;
  impl_->message = std::move(message);
  impl_->detail = std::move(detail);
}

void Updater::join_worker() {
  if (impl_->worker.joinable()) impl_->worker.join();
}

void Updater::start_check(std::string_view version) {
  if (busy()) return;
  // Assigning to a joinable std::thread would end the program, even when its function has
  // returned.
  join_worker();
  const UpdateSource source = impl_->source();
  impl_->cancel = false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->release.reset();
    impl_->message.clear();
    impl_->detail.clear();
    impl_->total = 0;
    impl_->checked_source = source;
    impl_->state = UpdateState::checking;
  }
  // The worker gets its own string, as the caller's view may end before the thread does.
  impl_->worker = std::thread([this, v = std::string(version)] { run_check(v); });
}

void Updater::start_install(const std::filesystem::path& game_folder,
                            const std::filesystem::path& download_folder,
                            const std::filesystem::path& list_path) {
  if (busy()) return;
  const UpdaterSnapshot snapshot = state();
  if (!snapshot.release) return;
  join_worker();
  impl_->cancel = false;
  impl_->received = 0;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->state = UpdateState::downloading;
    impl_->message.clear();
    impl_->detail.clear();
    impl_->total = snapshot.release->size;
  }
  InstallJob job{*snapshot.release, game_folder, download_folder, list_path};
  impl_->worker = std::thread([this, job = std::move(job)] { run_install(job); });
}

}  // namespace tarvelo::update
