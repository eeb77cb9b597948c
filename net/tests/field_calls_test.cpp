// The calls that Writer and Reader share: one list of fields written and read back, and what the
// reader refuses of it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "python_cases.h"
#include "tarvelo/net/codec.h"

namespace tarvelo::net {
namespace {

using testing::from_hex;

struct Pos {
  double distance = 0.0;
  float speed = 0.0f;
};

struct Sample {
  std::uint32_t id = 0;
  std::int16_t source = 0;
  bool a = false;
  bool b = false;
  bool c = false;
  std::u16string name;
  std::vector<std::uint32_t> trains;
  std::vector<Pos> positions;
  std::optional<float> tail;
};

template <class Io, class S>
void transfer_sample(Io& io, S& s) {
  io.u32(s.id);
  io.i16(s.source);
  io.bit_flags(s.a, s.b, s.c);
  io.constant_u16(7);
  io.nested(0x4242, [&](auto& body) { body.text32(s.name); });
  io.list(s.trains, 3, 4, [](auto& item, auto& t) { item.u32(t); });
  io.fixed_list(s.positions, kAnyCount, [](auto& f, auto& p) {
    f.expect_u16(0x4604);
    f.f64(p.distance);
    f.f32(p.speed);
  });
  io.tail_f32(s.tail);
}

const Bytes kSample = from_hex(
    "04030201"
    "feff"
    "05"
    "0700"
    "4242"
    "10000000"
    "02000000"
    "61006200"
    "0000"
    "01000000"
    "09000000"
    "01000000"
    "0446"
    "000000000000f03f"
    "0000003f"
    "0000803f");

TEST(FieldCalls, OneListWritesTheLayoutAndReadsItBack) {
  const Sample s{0x01020304, -2, true, false, true, u"ab", {9}, {{1.0, 0.5f}}, 1.0f};
  Writer w;
  transfer_sample(w, s);
  EXPECT_EQ(w.take(), kSample);

  Bytes other_constant = kSample;
  other_constant[7] = 9;  // readers skip what the writer always writes alike
  Sample back;
  Reader r(view_of(other_constant));
  transfer_sample(r, back);
  ASSERT_TRUE(r.finished());
  EXPECT_EQ(back.id, s.id);
  EXPECT_EQ(back.source, -2);
  EXPECT_TRUE(back.a && !back.b && back.c);
  EXPECT_EQ(back.name, u"ab");
  EXPECT_EQ(back.trains, s.trains);
  ASSERT_EQ(back.positions.size(), 1u);
  EXPECT_EQ(back.positions[0].distance, 1.0);
  EXPECT_EQ(back.positions[0].speed, 0.5f);
  EXPECT_EQ(back.tail, 1.0f);
}

// Each case breaks the sample in one place only, so that no field after it refuses it instead.
TEST(FieldCalls, ReadersRefuseWhatTheLayoutDoesNotAllow) {
  const auto edited = [](std::size_t at, const Bytes& with, std::size_t length = 0) {
    Bytes body = kSample;
    std::copy(with.begin(), with.end(), body.begin() + at);
    if (length) body.resize(length);
    return body;
  };
  Bytes unused_byte = edited(11, from_hex("11"));  // the nested body one byte longer, that byte unread
  unused_byte.insert(unused_byte.begin() + 25, 0xEE);
  struct Case {
    const char* what;
    Bytes body;
    bool list_cleared;
  };
  const Case cases[] = {
      {"a nested package of another tag", edited(9, from_hex("4342")), false},
      {"a nested body left unused", unused_byte, false},
      {"a count above the cap", edited(25, from_hex("04")), true},
      {"a count the rest cannot hold", edited(25, from_hex("02"), 29), true},
      {"an expected value that differs", edited(37, from_hex("0546")), false},
  };
  for (const Case& c : cases) {
    Sample s;
    s.trains = {1, 2, 3, 4};
    Reader r(view_of(c.body));
    transfer_sample(r, s);
    EXPECT_FALSE(r.ok()) << c.what;
    if (c.list_cleared) {
      EXPECT_TRUE(s.trains.empty()) << c.what;
    }
  }

  // A trailing value is read only when all four of its bytes are there.
  for (std::size_t cut : {4u, 1u}) {
    const Bytes body(kSample.begin(), kSample.end() - cut);
    Sample s;
    s.tail = 5.0f;
    Reader r(view_of(body));
    transfer_sample(r, s);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.finished(), cut == 4u);
    EXPECT_FALSE(s.tail);
  }
}

TEST(FieldCalls, ARunOfFixedFieldsIsCheckedWhole) {
  struct Run {
    std::uint32_t a = 0;
    std::uint16_t b = 0;
  };
  const auto run = [](auto& io, auto& r) {
    io.block([&](auto& f) {
      f.u32(r.a);
      f.u16(r.b);
    });
  };
  Writer w;
  const Run written{1, 2};
  run(w, written);
  const Bytes bytes = w.take();
  EXPECT_EQ(bytes, from_hex("01000000"
                            "0200"));

  Run whole;
  Reader all(view_of(bytes));
  run(all, whole);
  EXPECT_TRUE(all.finished());
  EXPECT_EQ(whole.b, 2u);

  // Cut by one byte: no field of the run is read.
  Run cut{9, 9};
  Reader short_of_one(ByteView(bytes.data(), bytes.size() - 1));
  run(short_of_one, cut);
  EXPECT_FALSE(short_of_one.ok());
  EXPECT_EQ(cut.a, 9u);
  EXPECT_EQ(short_of_one.position(), 0u);
}

}  // namespace
}  // namespace tarvelo::net
