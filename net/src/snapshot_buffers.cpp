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

void SnapshotBuffers::Impl::prepare(std::size_t car_count, std::size_t position_count,
                                    std::size_t text_units) {
  cars.prepare(car_count);
  positions.prepare(position_count);
  if (text_capacity < text_units) {
    texts = std::make_unique_for_overwrite<char16_t[]>(text_units + kTextSlack);
    text_capacity = text_units;
  }
  text_used = 0;
}

}  // namespace tarvelo::net
