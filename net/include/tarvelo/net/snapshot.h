#pragma once
// The whole shared world at one moment, as a sequence of packages: the reader that takes any
// byte stream and keeps what it refuses, and the writer that gives the packages in one fixed order.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/message.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

// A user or player position of a snapshot, 76 bytes on the wire.
struct PlayerRecord {
  std::uint32_t id = 0;
  std::uint32_t train = 0;
  std::uint32_t value_a = 0;
  std::uint32_t tile = 0;  // tile x and tile z, two i16 read as one
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::uint32_t value_b = 0;
  std::array<float, 3> values{};
  std::array<std::uint8_t, 32> name{};  // up to 16 UTF-16LE units, padded with zero units

  bool operator==(const PlayerRecord&) const = default;
};

inline constexpr std::size_t kPlayerRecordSize = 76;

// What a read snapshot's trains view: their cars, car positions and texts, each kind in one
// buffer sized once per read. Moving the snapshot keeps them where they are; a copy of it starts
// with none, since its records own copies of their own.
class SnapshotBuffers {
 public:
  SnapshotBuffers();
  SnapshotBuffers(const SnapshotBuffers&);
  SnapshotBuffers(SnapshotBuffers&&) noexcept;
  SnapshotBuffers& operator=(const SnapshotBuffers&);
  SnapshotBuffers& operator=(SnapshotBuffers&&) noexcept;
  ~SnapshotBuffers();

  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> impl_;
};

struct Snapshot {
  bool started = false;
  bool ended = false;
  std::optional<float> time;
  std::vector<JunctionRecord> junctions;
  std::vector<SignalHeadRecord> signal_heads;
  std::vector<SubstationState> substations;
  std::vector<PhaseVoltages> phase_voltages;
  std::vector<SectionSource> section_sources;
  std::vector<PieceSupply> piece_supplies;
  std::vector<TrainRecord> trains;  // at most one per id
  std::vector<PlayerRecord> users;
  std::vector<PlayerRecord> players;
  std::optional<std::uint8_t> pause;
  std::optional<std::uint8_t> host_mark;
  std::vector<Message> other_packages;  // unknown and refused packages, in stream order
  std::vector<std::string> errors;
  // Move the snapshot whole, or its records one by one: the trains vector moved on its own would
  // take records that view buffers the snapshot keeps.
  SnapshotBuffers buffers;

  // "<label> at byte <offset>: <text>", and the package kept raw.
  void add_error(const PackageRef& package, std::string_view text);
};

// Never fails as a whole: what it cannot take is in errors and other_packages.
Snapshot read_snapshot(ByteView bytes);
// The same into a snapshot read before, whose trains, cars and texts keep their buffers: a client
// that reads one snapshot after another allocates for none of the records it has seen.
void read_snapshot(ByteView bytes, Snapshot& into);
// An empty snapshot gives no bytes at all.
Bytes write_snapshot(const Snapshot& snapshot);

const TrainRecord* find_snapshot_train(const Snapshot& snapshot, std::uint32_t id);
TrainRecord* find_snapshot_train(Snapshot& snapshot, std::uint32_t id);

}  // namespace tarvelo::net
