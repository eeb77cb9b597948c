// The network codec against an anchor in the same run: the same fields packed with memcpy into a
// reserved buffer and read back (memcpy_pack). Cases: train_pos with 8 cars and sound_values,
// each encoded and decoded. Aim: within 3 times the anchor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tarvelo/net/car_messages.h>
#include <tarvelo/net/train_messages.h>

namespace net = tarvelo::net;

namespace {

// The cars sit 15 apart, so their distances run 7.5, 22.5 and so on up to 112.5.
net::TrainPosition eight_cars() {
  net::TrainPosition p{12.5f, 0.25f, 1234, 56.75f, 1, {}};
  for (int i = 0; i < 8; ++i) p.cars.push_back({7.5 + 15.0 * i, 12.5f, 0.25f});
  return p;
}

net::SoundValueArray sound_values() {
  net::SoundValueArray v{};
  for (int i = 0; i < 10; ++i) v[i] = 0.5f * float(i);
  return v;
}

// Packs into a buffer reserved beforehand; the size it ends at is the body's.
class Packer {
 public:
  // put() writes through data() and never grows the vector, so the whole capacity is opened up
  // first. Resizing to the capacity does not reallocate, which keeps allocation out of the timed
  // loops.
  explicit Packer(std::vector<std::uint8_t>& buffer) : buffer_(buffer) { buffer_.resize(buffer_.capacity()); }
  // Trims the buffer to the bytes written. The caller sees the right size only once the Packer is
  // gone, which is why the pack functions hold it as a local.
  ~Packer() { buffer_.resize(pos_); }
  // The type of the argument alone sets how many bytes go out, hence the explicit casts on
  // constants. There is no bounds check: the caller's reserve must cover the whole body.
  template <class T>
  void put(T v) {
    std::memcpy(buffer_.data() + pos_, &v, sizeof v);
    pos_ += sizeof v;
  }

 private:
  std::vector<std::uint8_t>& buffer_;
  std::size_t pos_ = 0;
};

// Reads back by position alone, so the calls must repeat the types and order used in packing. It
// keeps a reference, and the buffer must outlive it.
class Unpacker {
 public:
  explicit Unpacker(const std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}
  template <class T>
  T get() {
    T v;
    // Copying avoids any need for alignment: the first car's distance, a double, starts at byte 31
    // of the train body.
    std::memcpy(&v, buffer_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }

 private:
  const std::vector<std::uint8_t>& buffer_;
  std::size_t pos_ = 0;
};

// The fixed part takes 21 bytes and the car count 4, then each car takes 22, so eight cars make 25
// + 8 * 22 = 201 bytes, within the 256 reserved by the callers.
void pack_train_pos(std::vector<std::uint8_t>& buffer, const net::TrainPosition& p) {
  Packer w(buffer);
  w.put(std::uint32_t(7)), w.put(p.speed), w.put(p.motion), w.put(p.node), w.put(p.offset),
      w.put(p.direction);
  w.put(std::uint32_t(p.cars.size()));
  for (const net::CarPosition& c : p.cars) {
    // The 22 counts the car's own tag and length too: 2 + 4 + 8 + 4 + 4.
    w.put(std::uint16_t(0x4604)), w.put(std::uint32_t(22)), w.put(c.distance), w.put(c.speed),
        w.put(c.motion);
  }
}

void memcpy_pack_train_pos_encode(benchmark::State& state) {
  const net::TrainPosition p = eight_cars();
  std::vector<std::uint8_t> buffer;
  buffer.reserve(256);
  for (auto _ : state) {
    pack_train_pos(buffer, p);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(memcpy_pack_train_pos_encode);

void memcpy_pack_train_pos_decode(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  buffer.reserve(256);
  pack_train_pos(buffer, eight_cars());
  for (auto _ : state) {
    Unpacker r(buffer);
    // A fresh message each time, so the allocation for its cars is part of the measured time.
    net::TrainPositionMessage m;
    m.train = r.get<std::uint32_t>();
    m.position.speed = r.get<float>(), m.position.motion = r.get<float>(),
    m.position.node = r.get<std::uint32_t>();
    m.position.offset = r.get<float>(), m.position.direction = r.get<std::uint8_t>();
    const auto count = r.get<std::uint32_t>();
    m.position.cars.resize(count);
    for (net::CarPosition& c : m.position.cars) {
      // Steps over the car's tag and length without checking them. The comma operator runs the
      // reads from left to right, which the moving position depends on.
      r.get<std::uint16_t>(), r.get<std::uint32_t>();
      c.distance = r.get<double>(), c.speed = r.get<float>(), c.motion = r.get<float>();
    }
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(memcpy_pack_train_pos_decode);

void train_pos_encode(benchmark::State& state) {
  const net::TrainPosition p = eight_cars();
  for (auto _ : state) benchmark::DoNotOptimize(net::encode_train_pos(7, p));
}
BENCHMARK(train_pos_encode);

void train_pos_decode(benchmark::State& state) {
  // Encoded once outside the loop, so that only decoding is timed; the body also stays alive for
  // the views taken of it.
  const net::Bytes body = net::encode_train_pos(7, eight_cars());
  for (auto _ : state) benchmark::DoNotOptimize(net::decode_train_pos(net::view_of(body)));
}
BENCHMARK(train_pos_decode);

// A 10-byte head and ten floats make 50 bytes, within the 64 reserved.
void pack_sound_values(std::vector<std::uint8_t>& buffer, const net::SoundValueArray& values) {
  Packer w(buffer);
  w.put(std::uint32_t(7)), w.put(std::uint32_t(2)), w.put(std::uint16_t(3));
  for (float v : values) w.put(v);
}

void memcpy_pack_sound_values_encode(benchmark::State& state) {
  const net::SoundValueArray values = sound_values();
  std::vector<std::uint8_t> buffer;
  buffer.reserve(64);
  for (auto _ : state) {
    pack_sound_values(buffer, values);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(memcpy_pack_sound_values_encode);

void memcpy_pack_sound_values_decode(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  buffer.reserve(64);
  pack_sound_values(buffer, sound_values());
  for (auto _ : state) {
    Unpacker r(buffer);
    net::SoundValues v;
    v.train = r.get<std::uint32_t>(), v.car = r.get<std::uint32_t>(), v.kind = r.get<std::uint16_t>();
    for (float& f : v.values) f = r.get<float>();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(memcpy_pack_sound_values_decode);

void sound_values_encode(benchmark::State& state) {
  const net::SoundValueArray values = sound_values();
  for (auto _ : state) benchmark::DoNotOptimize(net::encode_sound_values(7, 2, net::kCarSoundKind, values));
}
BENCHMARK(sound_values_encode);

void sound_values_decode(benchmark::State& state) {
  const net::Bytes body = net::encode_sound_values(7, 2, net::kCarSoundKind, sound_values());
  for (auto _ : state) benchmark::DoNotOptimize(net::decode_sound_values(net::view_of(body)));
}
BENCHMARK(sound_values_decode);

}  // namespace

BENCHMARK_MAIN();
