/*
 * Holds the message encoders and decoders to bytes, sizes and limits spelled out by hand. Most
 * tests encode a record or lay out a body, decode it and look at the optional that comes back: a
 * value means accepted, an empty one refused. Bodies are then spoiled in one respect, such as a
 * count, a nested tag, a missing end or an extra byte, to pin what the decoder refuses. The last
 * tests need no bytes and check how car lists are joined and split.
 */
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/login_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {
namespace {

// A train_add body with one car whose body is followed by `extra` bytes; `cars_tag` and `count`
// let a test break the nesting.
Bytes train_add_body(const Bytes& extra, std::uint16_t cars_tag = tag::kTrainCars, std::uint32_t count = 1) {
  Writer w;
  w.u32(7);
  w.u16(kKindPlayer);
  w.u16(kClassFreight);
  w.f32(20.0f);
  w.u8(2);
  w.u32(5);
  // The list package stays open while the car package is written inside it, and each end_package
  // closes the innermost one. The extra bytes must come before the first close, or they would not
  // count as the car's.
  w.begin_package(cars_tag);
  w.u32(count);
  w.begin_package(tag::kTrainCar);
  w.u16(1);
  w.text32(u"ВЛ80/loco.eng");
  w.u32(9);
  w.u32(1);
  w.f32(100.0f);
  w.f32(3.0f);
  w.f32(20.0f);
  w.f32(4.0f);
  w.bytes(view_of(extra));
  w.end_package();
  w.end_package();
  w.f32(1.0f);
  w.f32(2.0f);
  return w.take();
}

// The optional floats have no presence flag: each exists if four more bytes remain in the car's
// package, and leftovers go to rest. value_d is read after the nesting, so its 2 shows that the
// car ended at the right byte.
TEST(TrainAdd, OptionalCarValuesFollowTheBytesThatRemain) {
  const auto plain = decode_train_add(view_of(train_add_body({})));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->cars.size(), 1u);
  EXPECT_EQ(plain->cars[0].reference, u"ВЛ80/loco.eng");
  EXPECT_FALSE(plain->cars[0].hand_brake);
  EXPECT_FALSE(plain->cars[0].value_e);
  EXPECT_TRUE(plain->cars[0].rest.empty());
  EXPECT_EQ(plain->value_d, 2.0f);

  // The first four bytes are 0x3F000000, low byte first, which is 0.5f and fills hand_brake. Two
  // bytes are too few for value_e, so AB CD land in rest.
  const Bytes six = {0x00, 0x00, 0x00, 0x3F, 0xAB, 0xCD};
  const auto extended = decode_train_add(view_of(train_add_body(six)));
  ASSERT_TRUE(extended);
  const TrainCar& car = extended->cars[0];
  EXPECT_EQ(car.hand_brake, 0.5f);
  EXPECT_FALSE(car.value_e);
  EXPECT_EQ(car.rest, (Bytes{0xAB, 0xCD}));
  // What came in goes out unchanged.
  EXPECT_EQ(encode_train_add_body(*extended), train_add_body(six));
}

// The body holds one car, so a count of 2 runs out of bytes and a count of 0 leaves a car unread;
// both must fail.
TEST(TrainAdd, WrongNestingAndShortCountsAreRefused) {
  EXPECT_FALSE(decode_train_add(view_of(train_add_body({}, tag::kCouple))));
  EXPECT_FALSE(decode_train_add(view_of(train_add_body({}, tag::kTrainCars, 2))));
  EXPECT_FALSE(decode_train_add(view_of(train_add_body({}, tag::kTrainCars, 0))));
  // A count no body could hold is refused before anything is sized by it.
  EXPECT_FALSE(decode_train_add(view_of(train_add_body({}, tag::kTrainCars, 0xFFFFFFFF))));
}

// With nothing on the wire to tell the two optionals apart, value_e alone gives the same bytes as
// hand_brake alone, and a decoder would read it back as hand_brake.
TEST(TrainAdd, AbsentFirstOptionalWritesTheSecondInItsPlace) {
  TrainRecord a;
  a.cars.resize(1);
  a.cars[0].value_e = 3.0f;
  TrainRecord b = a;
  b.cars[0].value_e.reset();
  b.cars[0].hand_brake = 3.0f;
  EXPECT_EQ(encode_train_add_body(a), encode_train_add_body(b));
  Writer w;
  encode_train_add(w, a);
  EXPECT_EQ(w.data().size(), 6 + encode_train_add_body(a).size());
  // The tag goes low byte first, so 07 46 is 0x4607; tag and length make up the 6 bytes before the
  // body.
  EXPECT_EQ(w.data()[0], 0x07);
  EXPECT_EQ(w.data()[1], 0x46);
}

TEST(TrainPos, CarEntriesMustBeExact) {
  TrainPosition p;
  p.speed = 3.0f;
  p.node = 12;
  p.direction = 1;
  const Bytes none = encode_train_pos(4, p);
  // Five four-byte fields, the direction byte and a four-byte count make 25, so the count starts
  // at offset 21, which the edits below rely on.
  EXPECT_EQ(none.size(), 25u);
  const auto decoded = decode_train_pos(view_of(none));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->train, 4u);
  EXPECT_TRUE(decoded->position.cars.empty());

  Writer w;
  w.bytes(view_of(none));
  w.bytes({});
  Bytes one = w.take();
  one[21] = 1;  // count 1
  // A car entry is a double and two floats, 16 bytes. The extra u8 makes 17, and the decoder must
  // refuse it although the package's own length is right.
  Writer entry;
  entry.begin_package(tag::kCarPos);
  entry.f64(1.5);
  entry.f32(0.0f);
  entry.f32(0.0f);
  entry.u8(0);
  entry.end_package();
  one.insert(one.end(), entry.data().begin(), entry.data().end());
  EXPECT_FALSE(decode_train_pos(view_of(one)));

  Bytes huge = none;
  huge[21] = huge[22] = huge[23] = huge[24] = 0xFF;
  EXPECT_FALSE(decode_train_pos(view_of(huge)));
}

TEST(WorldMessages, ExactAndLenientBodies) {
  const Bytes junction(9, 0), junction_long(10, 0);
  EXPECT_TRUE(decode_junction(view_of(junction)));
  EXPECT_FALSE(decode_junction(view_of(junction_long)));
  EXPECT_FALSE(decode_pause(view_of(Bytes{1, 0})));
  EXPECT_EQ(decode_pause(view_of(Bytes{2})), true);

  // The count covers three units and the zero after them is left unread, which this lenient
  // decoder accepts.
  Writer three;
  three.u32(3);
  three.u16(u'a');
  three.u16(u'b');
  three.u16(u'c');
  three.u16(0);
  EXPECT_EQ(decode_message(three.data()), u"abc");
  // Here the count of 3 includes the closing zero, which must not become part of the text.
  Writer zero_last;
  zero_last.u32(3);
  zero_last.u16(u'a');
  zero_last.u16(u'b');
  zero_last.u16(0);
  EXPECT_EQ(decode_message(zero_last.data()), u"ab");
  EXPECT_FALSE(decode_message(view_of(Bytes{3, 0, 0, 0, 'a', 0})));
}

// The login's bytes as the protocol lays them out, read back by the server's decoder; the reply
// read back likewise; every shorter body refused.
TEST(LoginMessages, WrittenAndReadFromOneFieldList) {
  const Bytes player = encode_login({101, u"ann"}, false);
  const Bytes console = encode_login({101, u"ann"}, true);
  const Bytes body{101, 0, 3, 0, 'a', 0, 'n', 0, 'n', 0, 0, 0};
  // The length 18 counts the 6 header bytes as well as the 12 of the body. Only the high tag byte
  // tells a player's login, 0x4600, from a console's, 0x4500.
  const auto package = [&](std::uint8_t tag_high) {
    Bytes bytes{0x00, tag_high, 18, 0, 0, 0};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  EXPECT_EQ(player, package(0x46));
  EXPECT_EQ(console, package(0x45));
  const std::optional<LoginRequest> read = decode_login(view_of(body));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->protocol, 101);
  EXPECT_EQ(read->nickname, u"ann");
  // Even the prefix that lacks only the closing zero of the nickname is refused.
  for (std::size_t n = 0; n < body.size(); ++n) EXPECT_FALSE(decode_login(view_of(body).first(n))) << n;

  LoginReply reply{101, u"Маршрут", 3, 1, u"Demo", 1234, 56, 7, 8};
  const Bytes sent = encode_login_reply(reply);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{0x00, 0x46}));
  // The reply's decoder gets all that follows the two tag bytes.
  const ByteView fields = view_of(sent).subspan(2);
  const std::optional<LoginReply> back = decode_login_reply(fields);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->description, reply.description);
  EXPECT_EQ(back->route, reply.route);
  EXPECT_EQ(std::tie(back->protocol, back->season, back->weather, back->track_nodes, back->track_items,
                     back->substations, back->electrosections),
            std::tie(reply.protocol, reply.season, reply.weather, reply.track_nodes, reply.track_items,
                     reply.substations, reply.electrosections));
  for (std::size_t n = 0; n < fields.size(); ++n) EXPECT_FALSE(decode_login_reply(fields.first(n))) << n;
}

TEST(WorldMessages, ConsoleStateRowLimits) {
  const Bytes empty = encode_console_state({});
  EXPECT_EQ(empty.size(), 14u);
  EXPECT_TRUE(decode_console_state(view_of(empty)));

  ConsoleState many;
  many.players.resize(kMaxConsolePlayers);
  EXPECT_TRUE(decode_console_state(view_of(encode_console_state(many))));
  // The encoder does not cut the list, so the refusal one row past the limit is the decoder's.
  many.players.resize(kMaxConsolePlayers + 1);
  EXPECT_FALSE(decode_console_state(view_of(encode_console_state(many))));

  ConsoleState trains;
  trains.players.resize(1);
  trains.players[0].trains.resize(kMaxConsolePlayerTrains + 1);
  EXPECT_FALSE(decode_console_state(view_of(encode_console_state(trains))));
  trains.players[0].trains.resize(kMaxConsolePlayerTrains);
  trains.trains.resize(2);
  // The first train keeps an empty name and the second a long one, so a decoder that missteps over
  // rows of different length would lose this text.
  trains.trains[1].first_car = u"ЧС2/chs2.eng";
  const auto decoded = decode_console_state(view_of(encode_console_state(trains)));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->trains[1].first_car, u"ЧС2/chs2.eng");
}

TEST(WorldMessages, ListCountsThatTheBodyCannotHoldAreRefused) {
  EXPECT_FALSE(decode_phase_voltages(view_of(Bytes{0xFF, 0xFF, 0xFF, 0x7F})));
  // One entry for substation 5 claims 0xFFFF voltages and the body ends there. The same entry with
  // a count of 0 is valid.
  EXPECT_FALSE(decode_phase_voltages(view_of(Bytes{1, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF})));
  const auto empty_entry = decode_phase_voltages(view_of(Bytes{1, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(empty_entry);
  ASSERT_EQ(empty_entry->size(), 1u);
  EXPECT_EQ((*empty_entry)[0].substation, 5u);
  EXPECT_TRUE((*empty_entry)[0].voltages.empty());
  // From offset 6 the body claims 0x0FFF, or 4095, players and has no bytes for them.
  EXPECT_FALSE(decode_console_state(view_of(Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0})));
}

TEST(WorldMessages, ConsolePlaceNeedsOneToManyCars) {
  ConsolePlace place;
  place.consist = u"Грузовой";
  EXPECT_FALSE(decode_console_place(view_of(encode_console_place(place))));
  place.cars.resize(kMaxConsolePlaceCars);
  place.cars[3].flipped = true;
  const Bytes full = encode_console_place(place);
  const auto decoded = decode_console_place(view_of(full));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->cars[3].flipped);
  // The default of -1 must survive the trip as it is, not be clamped to a percentage.
  EXPECT_EQ(decoded->cars[3].hand_brake_percent, -1.0f);
  Bytes longer = full;
  longer.push_back(0);
  EXPECT_FALSE(decode_console_place(view_of(longer)));
  place.cars.resize(kMaxConsolePlaceCars + 1);
  EXPECT_FALSE(decode_console_place(view_of(encode_console_place(place))));
}

TEST(CarMessages, SizesAndLenientLights) {
  const Bytes trigger = encode_sound_trigger(0x11, 0x22, kCarSoundKind, 7);
  EXPECT_EQ(trigger, (Bytes{0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(encode_sound_state({}).size(), 54u);
  EXPECT_EQ(encode_player_pos({}).size(), kPlayerPosSize);

  // Three ids and the on byte take 13 bytes; value, word and the vector add 20 to make 33. The
  // decoder needs just the first 13, so at 12 the on byte is missing.
  CarLight light{1, 2, 3, true, 0.5f, 9, {1.0f, 2.0f, 3.0f}};
  const Bytes full = encode_car_light(light);
  ASSERT_EQ(full.size(), 33u);
  for (std::size_t size : {std::size_t(13), std::size_t(33)}) {
    const auto decoded = decode_car_light(ByteView(full).first(size));
    ASSERT_TRUE(decoded) << size;
    EXPECT_EQ(decoded->light, 3u);
    EXPECT_TRUE(decoded->on);
  }
  EXPECT_FALSE(decode_car_light(ByteView(full).first(12)));
}

TEST(CarMessages, SoundStreamsMustBeNestedRight) {
  CarSoundState state;
  state.streams.push_back({2, 0.25f, {0, 1, 0}});
  const Bytes good = encode_sound_state(state);
  const auto decoded = decode_sound_state(view_of(good));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->streams.size(), 1u);
  EXPECT_EQ(decoded->streams[0].states, (std::vector<std::uint32_t>{0, 1, 0}));
  Bytes wrong = good;
  // An empty state is 54 bytes long, so the first stream's package, and the low byte of its tag,
  // starts at offset 54.
  wrong[54] = 0x3C;  // the stream's tag becomes 0x463C
  EXPECT_FALSE(decode_sound_state(view_of(wrong)));
}

std::vector<TrainCar> cars_with_ids(std::initializer_list<std::uint32_t> ids) {
  std::vector<TrainCar> cars;
  for (std::uint32_t id : ids) cars.push_back(TrainCar{.id = id});
  return cars;
}

// With flipped_too, bit 0 of the flags becomes the last digit: car 3 with the bit set gives 31,
// without it 30.
std::vector<std::uint32_t> ids(const std::vector<TrainCar>& cars, bool flipped_too = false) {
  std::vector<std::uint32_t> out;
  for (const TrainCar& car : cars) out.push_back(flipped_too ? car.id * 10 + (car.flags & 1) : car.id);
  return out;
}

TEST(CarLists, JoinTurnsTheirTrainWhenLikeEndsMeet) {
  const auto ours = cars_with_ids({1, 2});
  auto theirs = cars_with_ids({3, 4});
  theirs[0].flags = 1;
  using V = std::vector<std::uint32_t>;
  // Front meets front, so their list is reversed to 4, 3 and each flip bit toggled: 4 gains it,
  // 41, and 3 loses it, 30. Unlike ends, as in the next two lines, keep their order and bits.
  EXPECT_EQ(ids(join_car_lists(ours, theirs, true, true), true), (V{40 + 1, 30, 10, 20}));
  EXPECT_EQ(ids(join_car_lists(ours, theirs, false, true), true), (V{10, 20, 31, 40}));
  EXPECT_EQ(ids(join_car_lists(ours, theirs, true, false), true), (V{31, 40, 10, 20}));
  EXPECT_EQ(ids(join_car_lists(ours, theirs, false, false), true), (V{10, 20, 41, 30}));
}

TEST(CarLists, SplitKeepsTheTrainsIdWithTheFirstList) {
  const auto cars = cars_with_ids({0, 1, 2, 3, 4});
  using V = std::vector<std::uint32_t>;
  auto [a, b] = split_car_list(cars, 2, false);
  EXPECT_EQ(ids(a), (V{0, 1}));
  EXPECT_EQ(ids(b), (V{2, 3, 4}));
  auto [c, d] = split_car_list(cars, 2, true);
  EXPECT_EQ(ids(c), (V{2, 3, 4}));
  EXPECT_EQ(ids(d), (V{0, 1}));
  // An index past the end is no error: the cars stay together as the front part, and the last
  // argument decides which list that is.
  auto [e, f] = split_car_list(cars, 9, false);
  EXPECT_EQ(e.size(), 5u);
  EXPECT_TRUE(f.empty());
  auto [g, h] = split_car_list(cars, 9, true);
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(h.size(), 5u);
}

}  // namespace
}  // namespace tarvelo::net
