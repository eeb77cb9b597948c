/*
 * Encodes and decodes the login and its reply through the shared field lists; both decoders accept
 * bytes left over after the last field.
 */
#include "tarvelo/net/login_messages.h"

#include "login_fields.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::net {

Bytes encode_login(const LoginRequest& request, bool console) {
  Writer w;
  w.nested(console ? kConsoleLogin : tag::kLogin, [&](Writer& body) { transfer(body, request); });
  return w.take();
}

std::optional<LoginRequest> decode_login(ByteView body) { return decode_lenient<LoginRequest>(body); }

Bytes encode_login_reply(const LoginReply& reply) {
  Writer w;
  // No length follows the tag, so the client has to read the fields one by one.
  w.u16(tag::kLogin);
  transfer(w, reply);
  return w.take();
}

std::optional<LoginReply> decode_login_reply(ByteView fields) { return decode_lenient<LoginReply>(fields); }

}  // namespace tarvelo::net
