// What one player can make the server send and keep: relayed bodies held to their layouts, the
// kinds relayed unread held to a share per receiver and second, and the records of players who left.

#include "game_play_fixture.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/server/tcp_server.h"

namespace tarvelo::server {
namespace {

using testing::GameFixture;
using testing::u32s;

class RelayLimits : public GameFixture {
 protected:
  std::uint32_t find_player(std::u16string_view nick) {
    const Player* p = game_.find_player_by_nick(nick);
    return p ? p->id : 0;
  }
};

net::Bytes padded(net::Bytes body, std::size_t more) {
  body.resize(body.size() + more);
  return body;
}

// Each kind whose layout the protocol gives reaches bob as it came when it fits, and not at all
// padded (or cut, for a kind read in part).
TEST_F(RelayLimits, BodiesOfRelayedKindsMustFitTheirLayout) {
  const std::uint32_t id = add_train(alice_, 2, 500);
  join_both();
  net::CarSoundState sound{id, 0, 3, {}, {{1, 0.5f, {1, 0}}}};
  const net::Bytes derail = net::encode_derail(id, {0, 1}, {net::DerailedCar{1}});
  const struct {
    std::uint16_t tag;
    net::Bytes body;
    std::vector<net::Bytes> unfit;
  } rows[] = {
      {net::tag::kCarLight,
       net::encode_car_light({id, 1, 0, true}),
       {padded(net::encode_car_light({id, 1, 0, true}), 1), u32s({id, 1, 0})}},
      {net::tag::kCarState, net::encode_car_state({id, 1}), {padded(net::encode_car_state({id, 1}), 1)}},
      {net::tag::kSoundTrigger,
       net::encode_sound_trigger(id, 1, 3, 7),
       {padded(net::encode_sound_trigger(id, 1, 3, 7), 15000)}},
      {net::tag::kSoundValues,
       net::encode_sound_values(id, 1, 3, {}),
       {padded(net::encode_sound_values(id, 1, 3, {}), 4)}},
      {net::tag::kSoundState, net::encode_sound_state(sound), {padded(net::encode_sound_state(sound), 4)}},
      {net::tag::kDerail,
       derail,
       {padded(derail, 1), net::encode_derail(id, {1, 1}, {net::DerailedCar{1}}), u32s({id, 6})}},
  };
  for (const auto& row : rows) {
    clear();
    for (const net::Bytes& unfit : row.unfit) game_.on_message(1, row.tag, unfit);
    game_.on_message(1, row.tag, row.body);
    EXPECT_EQ(transport_.sent[2], std::vector<net::Bytes>{make_package(row.tag, row.body)})
        << net::package_label(row.tag);
  }
  EXPECT_EQ(entry(id).record.derail, derail);
  // Forwarded to the driver alone, with the same bound.
  clear();
  game_.on_message(2, net::tag::kStateRequest, padded(net::encode_state_request(2, id), 1));
  game_.on_message(2, net::tag::kStateRequest, net::encode_state_request(2, id));
  EXPECT_EQ(transport_.sent[1],
            std::vector<net::Bytes>{make_package(net::tag::kStateRequest, net::encode_state_request(2, id))});
}

// Alice and carol flood within their own budgets; bob gets 256 KiB a second of it, and all the
// while their positions. His share comes back after a second, and nobody is dropped.
TEST_F(RelayLimits, KindsRelayedUnreadReachEachReceiverUpToHisShareOfTheSecond) {
  const std::uint32_t id = add_train(alice_, 2, 500);
  join_both();
  login(3, u"carol");
  for (auto& [pid, p] : state().players) p.had_world = true;
  game_.on_message(3, 0x4608, {});
  clear();
  const net::Bytes large(kPackageLimit - 6, 0xAA);
  const net::Bytes position = net::encode_train_pos(id, *entry(id).record.position);
  for (int i = 0; i < 60; ++i) {
    game_.on_message(1, net::tag::kCarAction, large);
    game_.on_message(3, net::tag::kJointAction, large);
    if (i % 10 == 0) game_.on_message(1, net::tag::kTrainPos, position);
  }
  std::size_t unread = 0;
  for (const net::Bytes& b : transport_.sent[2])
    if (tag_of(b) != net::tag::kTrainPos) unread += b.size();
  EXPECT_LE(unread, kUnreadRelayBytes);
  EXPECT_GT(unread, kUnreadRelayBytes - kPackageLimit);
  EXPECT_EQ(packages(2, net::tag::kTrainPos).size(), 6u);
  EXPECT_EQ(packages(3, net::tag::kCarAction).size(), unread / kPackageLimit);
  game_.update(kUnreadRelayWindow);
  clear();
  game_.on_message(1, net::tag::kObjectState, large);
  EXPECT_EQ(packages(2, net::tag::kObjectState).size(), 1u);
  for (const auto& line : game_.take_log()) EXPECT_EQ(line.find("flooded"), std::string::npos) << line;
}

// A thousand nicks come and go and leave nothing behind. A driver who left keeps his record and
// his id: at his next login he gets his train; once it is taken from him, his record goes too.
TEST_F(RelayLimits, RecordsOfPlayersWhoLeaveAreFreedUnlessAnyTrainWaitsForThem) {
  join_both();
  for (std::uint32_t c = 100; c < 1100; ++c) {
    login(c, u"guest" + net::utf8_to_utf16(std::to_string(c)));
    game_.on_message(c, net::tag::kCarAction, u32s({1}));
    game_.on_disconnect(c);
  }
  EXPECT_EQ(state().players.size(), 2u);

  login(7, u"carol");
  const std::uint32_t carol = find_player(u"carol");
  const std::uint32_t id = add_train(carol, 2, 500);
  game_.on_disconnect(7);
  ASSERT_EQ(state().players.size(), 3u);
  clear();
  login(8, u"carol");
  EXPECT_EQ(find_player(u"carol"), carol);
  EXPECT_EQ(
      packages(8, net::tag::kTrainAssign),
      std::vector<net::Bytes>{make_train_assign(id, true, 100 + id, net::kClassFreight, net::kKindPlayer)});
  game_.on_disconnect(8);
  std::string error;
  ASSERT_TRUE(game_.unassign_train(id, error)) << error;
  EXPECT_EQ(state().players.size(), 2u);
  EXPECT_EQ(game_.list_players().size(), 2u);
}

}  // namespace
}  // namespace tarvelo::server
