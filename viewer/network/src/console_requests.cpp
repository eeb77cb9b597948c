// The dispatcher's requests and the ids they are spoken in.

#include <string>

#include "net_client_impl.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::viewer {
namespace {

// A request logged but not sent would read as done.
std::string logged(const NetClient::Impl& s, std::string line) {
  if (!s.connected()) line += " (not sent: the server is gone)";
  return line;
}

}  // namespace

const std::vector<std::string>& NetClient::console_log() const { return impl_->console_log; }
const std::optional<net::ConsoleState>& NetClient::console_state() const { return impl_->console_state; }

void NetClient::send_console_command(const std::string& text) {
  Impl& s = *impl_;
  if (!s.connection || text.empty()) return;
  s.send(net::tag::kConsoleCommand, net::encode_console_command(net::utf8_to_utf16(text)));
  s.add_console_line(logged(s, "> " + text));
}

void NetClient::queue_command(const std::string& line) { impl_->add_console_line(line); }

void NetClient::place_train(const net::ConsolePlace& request) {
  Impl& s = *impl_;
  if (!s.connection || request.cars.empty()) return;
  s.send(net::tag::kConsolePlace, net::encode_console_place(request));
  s.add_console_line(logged(
      s, "> " + core::utf16_to_utf8(request.consist) + ": " + std::to_string(request.cars.size()) + " cars"));
}

std::uint32_t NetClient::net_id(std::uint64_t local_train) const {
  if (local_train == 0) return 0;
  for (const auto& [id, train] : impl_->remote_trains)
    if (train.local_train == local_train) return id;
  for (const auto& [id, train] : impl_->own_trains)
    if (train.local_train == local_train) return id;
  return 0;
}

std::optional<std::uint64_t> NetClient::local_train_id(std::uint32_t net_id) const {
  if (const auto it = impl_->remote_trains.find(net_id);
      it != impl_->remote_trains.end() && it->second.local_train)
    return it->second.local_train;
  if (const auto it = impl_->own_trains.find(net_id); it != impl_->own_trains.end() && it->second.local_train)
    return it->second.local_train;
  return std::nullopt;
}

}  // namespace tarvelo::viewer
