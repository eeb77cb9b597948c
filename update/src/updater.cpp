#include "tarvelo/update/updater.h"

#include <mutex>
#include <utility>

namespace tarvelo::update {

// Until the release check is built, every check ends at once as failed and an install does
// nothing; the interface is the one the menu and the entry are written against.
struct Updater::Impl {
  mutable std::mutex mutex;
  UpdateState state = idle;
  std::optional<ReleaseInfo> release;
  std::string message;
  std::string detail;
  std::uint64_t total = 0;
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> cancel{false};
};

Updater::Updater() : impl_(std::make_unique<Impl>()) {}

Updater::~Updater() {
  impl_->cancel = true;
  join_worker();
}

void Updater::start_check(std::string_view) {
  if (busy()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->release.reset();
    impl_->total = 0;
  }
  set_state(failed, "Could not ask GitHub for the latest version", "the updater is not built yet");
}

void Updater::start_install(const std::filesystem::path&, const std::filesystem::path&,
                            const std::filesystem::path&) {}

UpdaterSnapshot Updater::state() const {
  std::lock_guard lock(impl_->mutex);
  UpdaterSnapshot s;
  s.state = impl_->state;
  s.release = impl_->release;
  s.message = impl_->message;
  s.detail = impl_->detail;
  s.received = impl_->received.load();
  s.total = impl_->total;
  return s;
}

bool Updater::busy() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == checking || impl_->state == downloading || impl_->state == installing;
}

void Updater::set_state(UpdateState state, std::string message, std::string detail) {
  std::lock_guard lock(impl_->mutex);
  impl_->state = state;
  impl_->message = std::move(message);
  impl_->detail = std::move(detail);
}

void Updater::join_worker() {}

std::atomic<std::uint64_t>& Updater::received() { return impl_->received; }
std::atomic<bool>& Updater::cancel() { return impl_->cancel; }

}  // namespace tarvelo::update
