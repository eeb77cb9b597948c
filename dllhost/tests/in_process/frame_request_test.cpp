// Request 4's own steps: track items registered once, items ahead that name unknown items, the
// signal units, and the doors that follow their command after their time.

#include <gtest/gtest.h>

#include "recording.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {
namespace {

// The tests hand a DllSession one or more FrameState values through run_frame, then read the
// mirrored objects back as raw bytes at fixed offsets. A session keeps its objects between frames,
// so a second frame with changed input shows what is kept, overwritten or reset. Tests that index
// units() load them first; the signal unit test needs none. Texts and links to other objects are
// stored as 32-bit addresses, 0 standing for an empty text or no object.
TEST(FrameRequest, TrackItemsAreKeptAsFirstSentAndUnknownItemsAheadDropped) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  test::load_units(session, {s});
  FrameState frame;
  TrackItem board;
  board.id = 4;
  board.kind = 3;
  board.p_x = 1.5f;
  board.kind_values = {10, 11, 0, 0, 0, 0, 0, 17, 18};
  board.name = u"Platform";
  frame.track_items = {board};
  // Both entries are of kind 2 and nearer than the 100 asked for below, so only the id decides: 4
  // is registered above, 9 is not, and one item comes out.
  frame.items_ahead = {{10, 1, 2, 0, 4}, {20, 2, 2, 0, 9}};
  OutputsRecord out;
  session.run_frame(frame, out);
  board.p_x = 9.0f;
  board.name = u"Other";
  frame.track_items = {board};
  session.run_frame(frame, out);
  EXPECT_EQ(session.track_item_count(), 1u);
  void* result = nullptr;
  std::int32_t count = 0;
  ASSERT_EQ(session.get_track_items(session.units()[0]->loco, 2, 100, &result, &count), 1);
  const auto* record = pointer_from<std::uint8_t>(static_cast<ItemAhead*>(result)->item);
  EXPECT_EQ(get_u32(record, 0), 3u);
  EXPECT_EQ(get_u32(record, 4), 4u);
  EXPECT_EQ(get_f32(record, 16), 1.5f);
  EXPECT_EQ(std::u16string(pointer_from<const char16_t>(get_u32(record, 52))), u"Platform");
  EXPECT_EQ(get_u32(record, 56), 0u);  // an empty text
  EXPECT_EQ(get_u32(record, 60), 17u);
  EXPECT_EQ(get_u32(record, 64), 18u);
}

TEST(FrameRequest, ASignalUnitSentAgainIsOverwrittenWhereItIs) {
  DllSession session;
  FrameState frame;
  frame.signal_units = {SignalUnit{7, 1, 2, 3, 4, 5, u"A"}};
  OutputsRecord out;
  session.run_frame(frame, out);
  // The address is kept before the second frame, because the test is about the object staying in
  // place and not only about its contents.
  const void* first = session.signal_unit_object(7);
  frame.signal_units = {SignalUnit{7, 9, 2, 3, 4, 5, u""}};
  session.run_frame(frame, out);
  ASSERT_EQ(session.signal_unit_object(7), first);
  EXPECT_EQ(get_u16(static_cast<const std::uint8_t*>(first), 0), 9u);
  EXPECT_EQ(get_u32(static_cast<const std::uint8_t*>(first), 16), 0u);
}

TEST(FrameRequest, TheCabSignalBlockOfTheLeadingCabAndTheOthers) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.cab.parsed = true;
  test::load_units(session, {s, s});
  FrameState frame;
  frame.direction = 1;  // the first unit leads
  frame.signal_units = {SignalUnit{7, 1, 2, 3, 4, 5, u"A"}};
  SignalRecord record{};
  record.distance = 250;
  record.states[0] = 3;
  record.value = 12.5f;
  record.signal_unit = 7;
  frame.signals[0] = {record};
  OutputsRecord out;
  session.run_frame(frame, out);
  const std::uint8_t* lead = session.units()[0]->cabin;
  const std::uint8_t* other = session.units()[1]->cabin;
  EXPECT_EQ(get_f32(lead, 108), 250.0f);
  EXPECT_EQ(get_u32(lead, 112), 3u);
  EXPECT_EQ(get_f32(lead, 132), 12.5f);
  EXPECT_EQ(get_u32(lead, 136), address_of(session.signal_unit_object(7)));
  // A cab that does not lead gets 8 and -1.0 here, not the 3 and 12.5 of the record.
  EXPECT_EQ(get_u32(other, 112), 8u);
  EXPECT_EQ(get_f32(other, 132), -1.0f);
  EXPECT_EQ(out.units[0].cab_value, 3);

  frame.direction = 0;  // now the last one leads, without a record
  // Without a record the leading cab shows state 0 and no signal unit, which differs from the 8 of
  // a cab that does not lead.
  frame.signals[0].clear();
  session.run_frame(frame, out);
  EXPECT_EQ(get_u32(other, 112), 0u);
  EXPECT_EQ(get_u32(other, 136), 0u);
  EXPECT_EQ(get_u32(lead, 112), 8u);
}

TEST(FrameRequest, ADoorTakesItsCommandOnceTheStepsAddUpToItsTime) {
  DllSession session;
  UnitSettings s;
  s.exterior_door_count = 2;
  float one = 1.0f;
  // The door times are held as raw 32-bit words, so the bits of 1.0f are copied and the value is
  // not converted to the integer 1.
  std::uint32_t one_bits;
  std::memcpy(&one_bits, &one, 4);
  s.exterior_door_times = {one_bits, one_bits};
  test::load_units(session, {s});
  UnitRecord& u = *session.units()[0];
  // Only door 0 gets a command that differs from its state; door 1 is left alone to show that its
  // timer never starts.
  put_i32(u.objects.car_doors.at(0), 48, 1);
  // The frame after which the f32 sum of the steps is at least 1.0.
  const float step = 0.1f;
  int expected = 0;
  // With 0.1f the loop counts 10: nine steps give about 0.9, the tenth just over 1.0. The state
  // must therefore stay 0 for nine frames and become 1 in the tenth.
  for (float sum = 0; sum < 1.0f; sum += step) ++expected;
  FrameState frame;
  frame.step = step;
  OutputsRecord out;
  for (int i = 1; i <= expected; ++i) {
    session.run_frame(frame, out);
    EXPECT_EQ(out.units[0].doors[0].state, i == expected ? 1 : 0) << i;
  }
  EXPECT_EQ(u.objects.door_timers[0], 0.0f);
  EXPECT_EQ(u.objects.door_timers[1], 0.0f);  // state and command agree
}

}  // namespace
}  // namespace tarvelo::dllhost
