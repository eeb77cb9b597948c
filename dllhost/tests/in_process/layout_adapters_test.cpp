// The layout copies of older DLLs: what a copy holds, where a DLL's write lands in the host's
// object once it is written back, and what is never written back.

#include <gtest/gtest.h>

#include <memory>

#include "tarvelo/dllhost/host/layout_adapters.h"

namespace tarvelo::dllhost {
namespace {

std::unique_ptr<UnitRecord> patterned_unit(std::uint8_t kind, bool cab = false) {
  auto unit = std::make_unique<UnitRecord>();
  unit->settings.engine_kind = kind;
  unit->settings.cab.parsed = cab;
  for (std::size_t i = 0; i < LOCO_ROOM; ++i) unit->loco[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < CABIN_SIZE; ++i) unit->cabin[i] = static_cast<std::uint8_t>(i * 5 + 3);
  return unit;
}

DllRecord adapted(std::uint32_t loco, std::uint32_t cabin = 0) {
  DllRecord dll;
  dll.loco_adapter = loco;
  dll.cabin_adapter = cabin;
  return dll;
}

// The host's bytes [begin, end) as they stand in the copy from `at` on.
void expect_range(const std::uint8_t* copy, std::size_t at, const UnitRecord& unit, std::size_t begin,
                  std::size_t end) {
  for (std::size_t i = begin; i < end; ++i)
    ASSERT_EQ(copy[at + i - begin], unit.loco[i]) << "host offset " << i;
}

TEST(LocoAdapter, CopiesLeaveOutTheBytesThatOlderLayoutsLack) {
  DllSession session;
  auto electric = patterned_unit(KIND_ELECTRIC);
  const DllRecord v101 = adapted(1), v102 = adapted(2), plain = adapted(0);
  EXPECT_EQ(adapt_loco(session, *electric, nullptr), electric->loco);
  EXPECT_EQ(adapt_loco(session, *electric, &plain), electric->loco);

  const std::uint8_t* one = adapt_loco(session, *electric, &v101);
  ASSERT_NE(one, electric->loco);
  expect_range(one, 0, *electric, 0, 384);
  expect_range(one, 384, *electric, 388, 476);
  expect_range(one, 472, *electric, 480, 520);  // 512 bytes in all
  EXPECT_EQ(one[512], 0);
  const std::uint8_t* two = adapt_loco(session, *electric, &v102);
  expect_range(two, 0, *electric, 0, 384);
  expect_range(two, 384, *electric, 388, 520);  // 516 bytes
  EXPECT_EQ(two[516], 0);
  // Built once per kind until the next write-back.
  EXPECT_EQ(adapt_loco(session, *electric, &v101), one);
  EXPECT_EQ(session.pending_write_backs(), 2u);

  auto diesel = patterned_unit(KIND_DIESEL);
  expect_range(adapt_loco(session, *diesel, &v101), 472, *diesel, 480, 516);
  auto wagon = patterned_unit(0);
  const std::uint8_t* w = adapt_loco(session, *wagon, &v101);
  expect_range(w, 384, *wagon, 388, 476);
  EXPECT_EQ(w[472], 0);  // the third range of a 388-byte object is empty
  session.write_back_adapted();
}

TEST(LocoAdapter, WritesReachTheHostObjectButNeverItsFirst12Bytes) {
  DllSession session;
  auto unit = patterned_unit(KIND_ELECTRIC);
  const DllRecord v101 = adapted(1);
  std::uint8_t* copy = adapt_loco(session, *unit, &v101);
  const std::uint8_t head[12] = {unit->loco[0], unit->loco[1], unit->loco[2],  unit->loco[3],
                                 unit->loco[4], unit->loco[5], unit->loco[6],  unit->loco[7],
                                 unit->loco[8], unit->loco[9], unit->loco[10], unit->loco[11]};
  for (int i = 0; i < 12; ++i) copy[i] = 0xEE;
  copy[12] = 0x12;
  copy[384] = 0x77;
  copy[511] = 0x55;
  session.write_back_adapted();
  EXPECT_EQ(session.pending_write_backs(), 0u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(unit->loco[i], head[i]) << i;
  EXPECT_EQ(unit->loco[12], 0x12);
  EXPECT_EQ(unit->loco[388], 0x77);
  EXPECT_EQ(unit->loco[519], 0x55);
  // The next call gets a fresh copy of the host's object, not the old one.
  unit->loco[100] = 0x42;
  EXPECT_EQ(adapt_loco(session, *unit, &v101)[100], 0x42);
  EXPECT_EQ(adapt_loco(session, *unit, &v101)[0], head[0]);
  session.write_back_adapted();
}

TEST(CabinAdapter, TheOlderCabinLacksFourBytesAt136) {
  DllSession session;
  auto unit = patterned_unit(KIND_ELECTRIC, true);
  const DllRecord older = adapted(0, 1), plain = adapted(0, 0);
  EXPECT_EQ(adapt_cabin(session, *unit, nullptr), unit->cabin);
  EXPECT_EQ(adapt_cabin(session, *unit, &plain), unit->cabin);
  std::uint8_t* copy = adapt_cabin(session, *unit, &older);
  ASSERT_NE(copy, unit->cabin);
  EXPECT_EQ(copy[135], unit->cabin[135]);
  EXPECT_EQ(copy[136], unit->cabin[140]);
  EXPECT_EQ(copy[335], unit->cabin[339]);
  const std::uint8_t first = unit->cabin[0];
  copy[0] = static_cast<std::uint8_t>(first + 1);
  copy[136] = 0x99;
  session.write_back_adapted();
  EXPECT_EQ(unit->cabin[0], first);
  EXPECT_EQ(unit->cabin[140], 0x99);

  auto no_cab = patterned_unit(KIND_ELECTRIC, false);
  EXPECT_EQ(adapt_cabin(session, *no_cab, &older), nullptr);
}

}  // namespace
}  // namespace tarvelo::dllhost
