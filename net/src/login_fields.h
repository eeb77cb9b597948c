#pragma once
// The fields of the login and its reply, each listed once for the writer and the readers (the
// client reads the reply straight from its socket).

#include "decoding.h"
#include "tarvelo/net/login_messages.h"

namespace tarvelo::net {

template <class Io, Is<LoginRequest> Request>
void transfer(Io& io, Request& request) {
  io.u16(request.protocol);
  io.text16(request.nickname);
}

template <class Io, Is<LoginReply> Reply>
void transfer(Io& io, Reply& reply) {
  io.u16(reply.protocol);
  io.text16(reply.description);
  io.u8(reply.season);
  io.u8(reply.weather);
  io.text16(reply.route);
  io.u32(reply.track_nodes);
  io.u32(reply.track_items);
  io.u32(reply.substations);
  io.u32(reply.electrosections);
}

}  // namespace tarvelo::net
