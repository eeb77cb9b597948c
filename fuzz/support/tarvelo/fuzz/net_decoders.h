#pragma once
// Every decoder of the network protocol over one body, whatever its tag, and a walk through its
// nested packages that needs no recursion however deep they go.

#include <cstddef>
#include <vector>

#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/net/login_messages.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::fuzz {

// How many decoders accepted the body.
inline int decode_with_every_decoder(net::ByteView b) {
  namespace n = tarvelo::net;
  const bool accepted[] = {
      n::decode_train_add(b).has_value(),
      n::decode_train_pos(b).has_value(),
      n::decode_train_stands(b).has_value(),
      n::decode_train_remove(b).has_value(),
      n::decode_train_info(b).has_value(),
      n::decode_train_assign(b).has_value(),
      n::decode_train_id(b).has_value(),
      n::decode_couple(b).has_value(),
      n::decode_uncouple(b).has_value(),
      n::decode_route_left(b).has_value(),
      n::decode_route_left_exact(b).has_value(),
      n::decode_train_names(b).has_value(),
      n::decode_train_brakes(b).has_value(),
      n::decode_junction(b).has_value(),
      n::decode_signal_head(b).has_value(),
      n::decode_time(b).has_value(),
      n::decode_pause(b).has_value(),
      n::decode_message(b).has_value(),
      n::decode_piece_supply(b).has_value(),
      n::decode_substation(b).has_value(),
      n::decode_section_source(b).has_value(),
      n::decode_phase_voltages(b).has_value(),
      n::decode_substation_load(b).has_value(),
      n::decode_console_command(b).has_value(),
      n::decode_console_reply(b).has_value(),
      n::decode_console_state(b).has_value(),
      n::decode_console_place(b).has_value(),
      n::decode_car_light(b).has_value(),
      n::decode_car_state(b).has_value(),
      n::decode_sound_trigger(b).has_value(),
      n::decode_sound_values(b).has_value(),
      n::decode_sound_state(b).has_value(),
      n::decode_state_request(b).has_value(),
      n::decode_player_pos(b).has_value(),
      n::decode_login(b).has_value(),
      n::decode_login_reply(b).has_value(),
  };
  int count = 0;
  for (bool a : accepted) count += a ? 1 : 0;
  return count;
}

// The number of nested packages found, at most `limit`.
inline std::size_t walk_nested_packages(net::ByteView body, std::size_t limit = 4096) {
  std::vector<net::ByteView> pending{body};
  std::size_t found = 0;
  while (!pending.empty() && found < limit) {
    net::Reader reader(pending.back());
    pending.pop_back();
    for (;;) {
      const net::PackageRef package = reader.package();
      if (!reader.ok()) break;
      ++found;
      pending.push_back(package.body);
    }
    reader.rest();
  }
  return found;
}

// Splits a stream and gives each package to every decoder; the number of acceptances.
inline int decode_stream(net::ByteView stream) {
  int accepted = 0;
  for (const net::PackageRef& package : net::split_packages(stream).packages) {
    accepted += decode_with_every_decoder(package.body);
    walk_nested_packages(package.body);
  }
  return accepted;
}

}  // namespace tarvelo::fuzz
