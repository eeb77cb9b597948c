/*
 * Splits a server address into host and port, giving nothing for an empty host or a port outside 1
 * to 65535.
 */
#include <charconv>

#include "tarvelo/net/rts_connection.h"

namespace tarvelo::net {

std::optional<ServerAddress> parse_server_address(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::size_t colon = text.find(':');
  // "::1" has two colons, so it is taken whole as the host, with the default port.
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
    return ServerAddress{std::string(text), kDefaultServerPort};
  const std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // "80a" parses as 80 but stops before the end, so it is refused.
  if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    return std::nullopt;
  return ServerAddress{std::string(host), static_cast<std::uint16_t>(value)};
}

}  // namespace tarvelo::net
