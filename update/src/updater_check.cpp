#include "tarvelo/update/version.h"
#include "updater_impl.h"

namespace tarvelo::update {

void Updater::run_check(const std::string& version) {
  UpdateSource source;
  {
    std::lock_guard lock(impl_->mutex);
    source = impl_->checked_source;
  }
  const std::string feed = source.feed_url.empty() ? std::string(release_check_url) : source.feed_url;
  // Only the destructor sets the flag during a check: the menu then ends without waiting for a
  // stalled connection's time-out.
  TransferOptions options = transfer_options(source);
  options.cancel = &impl_->cancel;
  std::string error;
  const auto body = http_get(feed, &error, options);
  if (!body) {
    set_state(UpdateState::failed, "Could not ask GitHub for the latest version", error);
    return;
  }
  auto release = parse_release(*body, &error);
  if (!release) {
    set_state(UpdateState::failed, "Could not read the latest release", error);
    return;
  }
  const bool newer = is_newer(release->tag, version);
  std::lock_guard lock(impl_->mutex);
  impl_->release = std::move(*release);
  impl_->state = newer ? UpdateState::available : UpdateState::up_to_date;
  impl_->message.clear();
  impl_->detail.clear();
}

}  // namespace tarvelo::update
