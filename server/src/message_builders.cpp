/*
 * Turns values and records into the bytes that the server sends to players. Apart from
 * make_code_reply, the builders lead to make_package, which puts an encoded body under its message
 * tag. They keep no state, so the order of calls does not matter.
 */
#include "tarvelo/server/message_builders.h"

#include <string>

#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::server {

Bytes make_package(std::uint16_t tag, net::ByteView body) {
  net::Writer w;
  // Room for the body and 6 bytes more is taken at once: 106 for a body of 100.
  w.reserve(6 + body.size());
  w.package(tag, body);
  return w.take();
}

// A bare 16-bit code, with no tag around it.
Bytes make_code_reply(std::uint16_t code) {
  net::Writer w;
  w.u16(code);
  return w.take();
}

Bytes make_train_id(std::uint32_t old_id, std::uint32_t new_id) {
  return make_package(net::tag::kTrainId, net::encode_train_id({old_id, new_id}));
}

Bytes make_train_assign(std::uint32_t train, bool yours, std::uint32_t number, std::uint16_t train_class,
                        std::uint16_t kind) {
  return make_package(
      net::tag::kTrainAssign,
      net::encode_train_assign({train, net::TrainAssignment{yours, number, train_class, kind}}));
}

Bytes make_signal_head(const net::SignalHeadRecord& head) {
  return make_package(net::tag::kSignalHead, net::encode_signal_head(head));
}

Bytes make_train_info(const net::TrainRecord& train, std::uint32_t number) {
  net::TrainInfo info;
  info.train = train.id;
  info.kind = train.kind;
  info.train_class = train.train_class;
  info.number = number;
  info.state = train.state;
  return make_package(net::tag::kTrainInfo, net::encode_train_info(info));
}

Bytes make_console_reply(std::string_view text) {
  return make_package(net::tag::kConsoleReply, net::encode_console_reply(net::utf8_to_utf16(text)));
}

Bytes make_error_reply(std::string_view text) { return make_console_reply("error: " + std::string(text)); }

Bytes make_junction(std::uint32_t node, std::uint32_t branch, bool locked) {
  return make_package(net::tag::kJunction, net::encode_junction({node, branch, locked}));
}

// A train without a position would be sent with a default one, so callers check for it first.
Bytes make_train_pos_package(const net::TrainRecord& train) {
  return make_package(net::tag::kTrainPos,
                      net::encode_train_pos(train.id, train.position.value_or(net::TrainPosition{})));
}

// Narrowed to float, which near the end of the day still resolves 1/128 s.
Bytes make_time_message(double time_of_day) {
  return make_package(net::tag::kTime, net::encode_time(static_cast<float>(time_of_day)));
}

}  // namespace tarvelo::server
