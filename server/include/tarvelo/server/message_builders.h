#pragma once
// The server's packages, each built whole (header included) and ready to send.

#include <cstdint>
#include <string_view>

#include "tarvelo/net/codec.h"
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::server {

using net::Bytes;

Bytes make_package(std::uint16_t tag, net::ByteView body);
// A bare code with no header: the answer to a refused login and the flood notice.
Bytes make_code_reply(std::uint16_t code);
Bytes make_train_id(std::uint32_t old_id, std::uint32_t new_id);
Bytes make_train_assign(std::uint32_t train, bool yours, std::uint32_t number, std::uint16_t train_class,
                        std::uint16_t kind);
Bytes make_signal_head(const net::SignalHeadRecord& head);
Bytes make_train_info(const net::TrainRecord& train, std::uint32_t number);
Bytes make_console_reply(std::string_view text);
// The reply with "error: " before the text.
Bytes make_error_reply(std::string_view text);
Bytes make_junction(std::uint32_t node, std::uint32_t branch, bool locked);
Bytes make_train_pos_package(const net::TrainRecord& train);
Bytes make_time_message(double time_of_day);

}  // namespace tarvelo::server
