#pragma once
// A snapshot's user and player records, 76 bytes each.

#include "decoding.h"
#include "tarvelo/net/snapshot.h"

namespace tarvelo::net {

template <class Io, Is<PlayerRecord> Record>
void transfer(Io& io, Record& p) {
  io.u32(p.id);
  io.u32(p.train);
  io.u32(p.value_a);
  io.u32(p.tile);
  io.f32(p.x);
  io.f32(p.y);
  io.f32(p.z);
  io.u32(p.value_b);
  io.f32s(p.values);
  io.raw(p.name);
}

}  // namespace tarvelo::net
