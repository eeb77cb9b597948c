#pragma once
// The login a client sends and the reply that admits it.

#include <cstdint>
#include <optional>
#include <string>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

inline constexpr std::uint16_t kProtocolVersion = 101;
// A dispatcher's console logs in with this tag where a player's simulator sends tag::kLogin.
inline constexpr std::uint16_t kConsoleLogin = 0x4500;

struct LoginRequest {
  std::uint16_t protocol = kProtocolVersion;
  std::u16string nickname;
};

struct LoginReply {
  std::uint16_t protocol = 0;
  std::u16string description;
  std::uint8_t season = 0;   // 0 spring .. 3 winter
  std::uint8_t weather = 0;  // 0 clear, 1 snow, 2 rain
  std::u16string route;
  std::uint32_t track_nodes = 0;
  std::uint32_t track_items = 0;
  std::uint32_t substations = 0;
  std::uint32_t electrosections = 0;
};

// The whole login package, under kConsoleLogin for a console.
Bytes encode_login(const LoginRequest& request, bool console);
// A login body whose fields are all there, whatever follows them.
std::optional<LoginRequest> decode_login(ByteView body);
// The reply as the server sends it: the login tag, then the fields with no length before them.
Bytes encode_login_reply(const LoginReply& reply);
// The reply's fields after its tag.
std::optional<LoginReply> decode_login_reply(ByteView fields);

}  // namespace tarvelo::net
