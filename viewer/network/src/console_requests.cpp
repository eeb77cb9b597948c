// The dispatcher's requests and the ids they are spoken in.

#include <cstdio>
#include <string>

#include "net_client_impl.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::viewer {
namespace {

// A request logged but not sent would read as done.
std::string logged(const NetClient::Impl& s, std::string line) {
  // The link is looked at after the send, so a request dropped by a dead connection still enters
  // the log, with the suffix telling the dispatcher.
  if (!s.connected()) line += " (not sent: the server is gone)";
  return line;
}

}  // namespace

const std::vector<std::string>& NetClient::console_log() const { return impl_->console_log; }
const std::optional<net::ConsoleState>& NetClient::console_state() const { return impl_->console_state; }

void NetClient::send_console_command(const std::string& text) {
  Impl& s = *impl_;
  // Only the existence of a connection object is tested. One that has gone down passes, so the
  // request still reaches the log, marked as not sent.
  if (!s.connection || text.empty()) return;
  s.send(net::tag::kConsoleCommand, net::encode_console_command(net::utf8_to_utf16(text)));
  s.add_console_line(logged(s, "> " + text));
}

void NetClient::queue_command(const std::string& line) { impl_->add_console_line(line); }

void NetClient::place_train(const net::ConsolePlace& request) {
  Impl& s = *impl_;
  if (!s.connection || request.cars.empty()) return;
  const std::string head = "> " + core::utf16_to_utf8(request.consist) + ": ";
  // The server would drop a body it cannot take without a word; the dispatcher is told here.
  if (request.cars.size() > net::kMaxConsolePlaceCars) return s.add_console_line(head + "too many cars");
  const net::Bytes body = net::encode_console_place(request);
  // A count of cars within the limit says nothing of their bytes, so the encoded body is measured
  // as well before it is sent.
  if (body.size() > net::kMaxPackageTotal - 6) return s.add_console_line(head + "too many cars");
  s.send(net::tag::kConsolePlace, body);
  s.add_console_line(logged(s, head + std::to_string(request.cars.size()) + " cars"));
}

void NetClient::send_junction(std::uint32_t node, std::uint32_t branch) {
  Impl& s = *impl_;
  // The caller counts nodes from 1 and the message from 0: node 5 goes out as 4. Without the test
  // for 0 the unsigned subtraction would wrap to 4294967295.
  if (!s.connection || node == 0) return;
  s.send(net::tag::kJunction, net::encode_junction({node - 1, branch, false}));
}

void NetClient::send_route(std::uint32_t net_id, float metres, bool rear_first) {
  Impl& s = *impl_;
  if (!s.connection || net_id == 0) return;
  s.send(net::tag::kRouteLeft,
         net::encode_route_left({net_id, {metres, static_cast<std::uint8_t>(rear_first ? 1 : 0)}}));
  // The longest text fits: 26 characters up to the distance, 39 digits for the largest float and
  // 15 after them make 80.
  char line[96];
  // A negative distance cancels the route. It has gone to the server unchanged above; just the
  // printed line differs.
  if (metres < 0)
    std::snprintf(line, sizeof line, "> train %u: route cancelled", net_id);
  else
    std::snprintf(line, sizeof line, "> train %u: route %.0f m%s", net_id, static_cast<double>(metres),
                  rear_first ? " (rear first)" : "");
  s.add_console_line(logged(s, line));
}

std::optional<std::pair<float, bool>> NetClient::route_left_of(std::uint32_t net_id) const {
  const auto it = impl_->route_left.find(net_id);
  if (it == impl_->route_left.end()) return std::nullopt;
  return std::pair{it->second.metres, it->second.rear_first};
}

std::uint32_t NetClient::net_id(std::uint64_t local_train) const {
  // Trains that are not on the local track carry 0 in both maps, so a search for 0 would return
  // the first of them.
  if (local_train == 0) return 0;
  for (const auto& [id, train] : impl_->remote_trains)
    if (train.local_train == local_train) return id;
  for (const auto& [id, train] : impl_->own_trains)
    if (train.local_train == local_train) return id;
  return 0;
}

std::optional<std::uint64_t> NetClient::local_train_id(std::uint32_t net_id) const {
  // An entry whose local number is 0 counts as not found, and the search goes on to our own
  // trains.
  if (const auto it = impl_->remote_trains.find(net_id);
      it != impl_->remote_trains.end() && it->second.local_train)
    return it->second.local_train;
  if (const auto it = impl_->own_trains.find(net_id); it != impl_->own_trains.end() && it->second.local_train)
    return it->second.local_train;
  return std::nullopt;
}

}  // namespace tarvelo::viewer
