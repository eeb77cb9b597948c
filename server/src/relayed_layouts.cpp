// Bodies of relayed kinds whose layout the protocol fixes: one that does not fit is dropped, so that
// nobody can pad a small message to the largest package and have it sent on to every player.

#include "game_server_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::server {
namespace {

// car_light: train, car, light and on are read; the sender writes a value, a word and a vector.
constexpr std::size_t kCarLightRead = 13;
constexpr std::size_t kCarLightWritten = 33;
// state_request: kind and train are read; two zero words follow.
constexpr std::size_t kStateRequestRead = 8;
constexpr std::size_t kStateRequestWritten = 16;
constexpr std::size_t kDerailedCarBody = 71;

// train, n car flags, then one nested derailed_car per flag of 1, and nothing after.
bool fits_derail(net::ByteView body) {
  net::Reader r(body);
  r.u32();
  const std::uint32_t cars = r.u32();
  if (!r.ok() || cars > r.remaining()) return false;
  std::size_t derailed = 0;
  for (std::uint32_t i = 0; i < cars; ++i) derailed += r.u8() == 1;
  for (std::size_t i = 0; i < derailed; ++i) {
    const net::PackageRef car = r.package();
    if (!r.ok() || car.tag != net::tag::kDerailedCar || car.body.size() != kDerailedCarBody) return false;
  }
  return r.ok() && r.remaining() == 0;
}

}  // namespace

bool fits_layout(std::uint16_t tag, net::ByteView body) {
  switch (tag) {
    case net::tag::kCarLight:
      return body.size() >= kCarLightRead && body.size() <= kCarLightWritten;
    case net::tag::kCarState:
      return net::decode_car_state(body).has_value();
    case net::tag::kSoundTrigger:
      return net::decode_sound_trigger(body).has_value();
    case net::tag::kSoundValues:
      return net::decode_sound_values(body).has_value();
    case net::tag::kSoundState:
      return net::decode_sound_state(body).has_value();
    case net::tag::kStateRequest:
      return body.size() >= kStateRequestRead && body.size() <= kStateRequestWritten;
    case net::tag::kDerail:
      return fits_derail(body);
    default:
      return true;
  }
}

}  // namespace tarvelo::server
