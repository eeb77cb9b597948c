// The server's packages byte for byte, and the console's placing request at the edges of its list.

#include <gtest/gtest.h>

#include <cstdio>

#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/message_builders.h"

namespace tarvelo::server {
namespace {

// Writes bytes as lower-case hex, so that a package can be compared with its expected text and a
// mismatch can be read in the test's output. The first test sends the builders' results through
// it, and the second one encodes a placing request and decodes it again to find the limits of its
// car list.
std::string hex(const Bytes& bytes) {
  std::string out;
  // Two digits and the null that snprintf adds.
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

TEST(MessageBuilders, WriteTheirPackages) {
  net::TrainRecord train;
  train.id = 7;
  train.kind = 2;
  train.train_class = 1;
  train.state = 2;
  const net::SignalHeadRecord head{0x01020304, 5, {1.0f, 0.0f, 0.0f, 0.0f, -2.0f}};
  // A package opens with its tag and a 32-bit length, both low byte first, and the length counts
  // these six bytes too: tag 0x4606 with a body of 4 bytes gives 06 46, then 0a for 10.
  const std::pair<Bytes, const char*> cases[] = {
      {make_code_reply(0x4702), "0247"},
      {make_package(0x4606, Bytes{7, 0, 0, 0}), "06460a00000007000000"},
      {make_package(0x4608, {}), "084606000000"},
      {make_train_id(7, 100001), "10460e00000007000000a1860100"},
      {make_train_assign(7, true, 2301, 2, 1), "0146130000000700000001fd08000002000100"},
      {make_signal_head(head), "0c46200000000403020105000000803f000000000000000000000000000000c0"},
      {make_train_info(train, 99), "0546170000000700000002000100630000000200000000"},
      {make_console_reply("ok"),
       "f1451000000002000000"
       "6f006b000000"},
      {make_error_reply("no"),
       "f1451e00000009000000"
       "6500720072006f0072003a0020006e006f000000"},
      {make_junction(4, 1, true), "0a460f000000040000000100000001"},
      // Without a position the train stands at node 0.
      {make_train_pos_package(train),
       "03461f00000007000000"
       "00000000"
       "00000000"
       "00000000"
       "00000000"
       "00"
       "00000000"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(hex(bytes), expected);

  train.position = net::TrainPosition{};
  train.position->node = 3;
  train.position->cars.push_back({12.0, 1.0f, 0.0f});
  const Bytes pos = make_train_pos_package(train);
  // The 31 bytes are the same as for the train without a position above (1f); the car adds 22.
  ASSERT_EQ(pos.size(), 31u + 22u);  // with one car_pos package
  // After the 6-byte header come 12 bytes of body, then the node, low byte first.
  EXPECT_EQ(pos[6 + 12], 3);
}

TEST(MessageBuilders, ConsolePlaceTakesOneTo1024Cars) {
  net::ConsolePlace place;
  place.consist = u"Goods";
  place.forward = true;
  const auto body_with = [&](std::size_t cars) {
    place.cars.assign(cars,
                      net::ConsolePlaceCar{u"DemoBoxcar", u"DemoBoxcar.wag", false, true, false, 50.0f});
    return net::encode_console_place(place);
  };
  const auto decoded = net::decode_console_place(body_with(1024));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->cars.size(), 1024u);
  EXPECT_TRUE(decoded->cars[1023].flipped);
  EXPECT_TRUE(decoded->forward);
  // The encoder writes lists of 1025 or 0 cars without complaint; it is the decoder that refuses
  // them.
  EXPECT_FALSE(net::decode_console_place(body_with(1025)));
  EXPECT_FALSE(net::decode_console_place(body_with(0)));
  Bytes longer = body_with(1);
  // The unchanged body must decode first, so that the extra byte alone explains the refusal that
  // follows.
  ASSERT_TRUE(net::decode_console_place(longer));
  longer.push_back(0);
  EXPECT_FALSE(net::decode_console_place(longer));
}

}  // namespace
}  // namespace tarvelo::server
