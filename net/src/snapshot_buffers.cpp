#include "snapshot_buffers.h"

namespace tarvelo::net {

// Made on the first read: snapshots that are built rather than read need none.
SnapshotBuffers::SnapshotBuffers() = default;
SnapshotBuffers::SnapshotBuffers(const SnapshotBuffers&) {}
SnapshotBuffers::SnapshotBuffers(SnapshotBuffers&&) noexcept = default;
// The records copied into this snapshot own their elements; the buffers stay for the next read.
SnapshotBuffers& SnapshotBuffers::operator=(const SnapshotBuffers&) { return *this; }
SnapshotBuffers& SnapshotBuffers::operator=(SnapshotBuffers&&) noexcept = default;
SnapshotBuffers::~SnapshotBuffers() = default;

SnapshotBuffers::Impl& SnapshotBuffers::impl() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  return *impl_;
}

// Guesses, not bounds: a car with its reference and its position takes about a hundred bytes, and
// texts about a third of a stream. A read that needs more adds a block.
void SnapshotBuffers::Impl::prepare(std::size_t stream_bytes) {
  cars.prepare(stream_bytes / 96);
  positions.prepare(stream_bytes / 96);
  texts.prepare(stream_bytes / 6);
}

}  // namespace tarvelo::net
