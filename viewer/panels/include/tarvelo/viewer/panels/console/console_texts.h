#pragma once
// The dispatcher's console's texts built from the server's state: nicks, the clock, labels of
// kinds and statuses, and the pieces of the console texts it sends.

#include "tarvelo/net/world_messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

// The user's nick as UTF-8; empty without a state, for id 0 or an unknown id.
std::string console_user_nick(const std::optional<net::ConsoleState>& state, std::uint32_t user);

// The text between two double quotes, nothing escaped: check `sendable_nick` first.
std::string quoted(std::string_view text);

// A nick holding a double quote or a control character would split a console text into other
// arguments or a second command.
bool sendable_nick(std::string_view nick);

// "HH:MM:SS" of a time of day in seconds, whole seconds, wrapped to a day.
std::string console_clock_text(float seconds);

// The English label of a train's kind ("?" for an unknown one) and of a user's flags.
const char* console_kind_label(std::uint16_t kind);
const char* console_status_label(std::uint8_t flags);

// The leading decimal digits of a text, saturated; 0 when it starts with no digit.
std::uint32_t leading_number(std::string_view text);

// The consist list's filter: both lower-cased byte by byte, the name holds the filter.
bool consist_filter_passes(std::string_view filter, std::string_view name);

}  // namespace tarvelo::viewer
