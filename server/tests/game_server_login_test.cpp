// The game server's login and flood control over a fake transport, on an empty track network.

#include <gtest/gtest.h>

#include <map>

#include "tarvelo/net/codec.h"
#include "tarvelo/server/console_commands.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/server/option_texts.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

// Feeds a game server logins, messages and clock times and checks whom it lets in, whom it drops
// and what it logs. The transport here only writes down what the server sends and which
// connections it drops; it never reports a close back. A test therefore calls on_disconnect
// itself, and can still send from a dropped connection to see that it is ignored. Time moves only
// through update, so the limits of 5 and 30 seconds are tested without waiting. The last test
// needs no server and checks the option and console texts.
struct FakeTransport : Transport {
  std::map<std::uint32_t, std::vector<net::Bytes>> sent;
  std::vector<std::uint32_t> dropped;
  void send(std::uint32_t c, std::vector<std::uint8_t> bytes) override {
    sent[c].push_back(std::move(bytes));
  }
  void disconnect(std::uint32_t c) override { dropped.push_back(c); }
};

net::Bytes login_body(std::u16string_view nick) {
  net::Writer w;
  w.u16(101);
  w.text16(nick);
  return w.take();
}

class Login : public ::testing::Test {
 protected:
  Login()
      : network_(formats::TrackDatabase{}, formats::TrackSections{}),
        game_(transport_, options(), network_, nullptr) {}
  static ServerOptions options() {
    ServerOptions o;
    o.route = "demo";
    o.description = describe_server("Demo", 1);
    return o;
  }
  // All logins come from one host, with the connection number as the port, so they count together
  // towards the limit for an address.
  void login(std::uint32_t c, std::u16string_view nick, std::uint16_t tag = 0x4600) {
    game_.on_connect(c, "10.0.0.1:" + std::to_string(c));
    game_.on_message(c, tag, login_body(nick));
  }

  // The transport and the network are declared before the game that is built on them, so they are
  // made first and destroyed last.
  FakeTransport transport_;
  simulation::TrackNetwork network_;
  GameServer game_;
};

TEST_F(Login, TakeoverKeepsTheRecordAndTheOldCloseLogsNothing) {
  login(1, u"Alice");
  game_.update(0);
  login(2, u"Alice");
  EXPECT_EQ(transport_.dropped, std::vector<std::uint32_t>{1});
  game_.on_message(1, 0x4608, {});  // the old connection has no player any more
  // The one package is from before the takeover was complete; the request just sent on the old
  // connection has added nothing.
  EXPECT_EQ(transport_.sent[1].size(), 1u);
  game_.on_disconnect(1);
  const std::vector<std::string> log = game_.take_log();
  // Two logins and nothing for the old close: a line that alice left would be wrong while her new
  // connection plays on. Both logins share player id 1.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "user Alice (1) logged in from 10.0.0.1:2");
  ASSERT_EQ(game_.list_players().size(), 1u);
  EXPECT_TRUE(game_.list_players()[0].connected);
  game_.on_disconnect(2);
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"user Alice left"});
}

// A nick is shown, logged and typed at the console: one that cannot be is refused, and its line
// names none of it.
TEST_F(Login, ANickThatCannotBeShownIsRefusedAndForgesNoLogLine) {
  login(1, u"a\nb\x1b");
  const std::vector<std::string> log = game_.take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "10.0.0.1:1: refused (a nickname with a character that cannot be shown)");
  EXPECT_EQ(transport_.dropped, std::vector<std::uint32_t>{1});
  std::string error;
  // The refused nick has left no player record behind that could be spoken to.
  EXPECT_FALSE(game_.say("a\nb\x1b", u"hi", error));
}

// Each player holds a queue of everything the game sends: one address gets no more than 64, but
// one of them coming back, or another address, still does.
TEST_F(Login, OneAddressHoldsAtMost64Players) {
  for (std::uint32_t c = 1; c <= 65; ++c)
    login(c, u"p" + std::u16string(1, char16_t(u'A' + c % 26)) + char16_t(u'0' + c / 26));
  const std::vector<std::string> log = game_.take_log();
  ASSERT_EQ(log.size(), 65u);
  EXPECT_EQ(log.back(), "10.0.0.1:65: refused (more than 64 players from one address)");
  EXPECT_EQ(transport_.dropped, std::vector<std::uint32_t>{65});
  // The address is full, but a takeover uses a place that is already counted.
  login(66, u"pB0");  // the second player's takeover
  game_.on_connect(67, "10.0.0.2:67");
  game_.on_message(67, 0x4600, login_body(u"Other"));
  const std::vector<std::string> more = game_.take_log();
  ASSERT_EQ(more.size(), 2u);
  EXPECT_TRUE(more[0].starts_with("user pB0 (")) << more[0];
  EXPECT_TRUE(more[1].starts_with("user Other (")) << more[1];
}

TEST_F(Login, AConnectionWithoutALoginIsDroppedAfter30s) {
  game_.update(0);
  game_.on_connect(1, "10.0.0.1:1");
  game_.update(29.9);
  EXPECT_TRUE(transport_.dropped.empty());
  // The limit counts from the connect at 0 and is reached at 30 s exactly; 29.9 is still in time.
  game_.update(30.0);
  EXPECT_EQ(transport_.dropped, std::vector<std::uint32_t>{1});
  game_.on_message(1, 0x4600, login_body(u"Late"));  // no second chance
  EXPECT_TRUE(transport_.sent[1].empty());
}

TEST_F(Login, TheFloodWindowRestartsAfterFiveSeconds) {
  game_.update(0);
  login(1, u"Bob");
  for (int i = 0; i < 5000; ++i) game_.on_message(1, 0x4640, {});
  // The window starts anew at 5 s exactly. Without that, the first message of the second round
  // would be number 5001 and end in a drop. The login is not counted, or the first round would
  // already be over.
  game_.update(5.0);
  for (int i = 0; i < 5000; ++i) game_.on_message(1, 0x4640, {});
  EXPECT_TRUE(transport_.dropped.empty());
  game_.on_message(1, 0x4640, {});
  EXPECT_EQ(transport_.dropped, std::vector<std::uint32_t>{1});
  EXPECT_EQ(transport_.sent[1].back(), make_code_reply(kFlooding));
}

TEST(ServerTexts, SeasonsWeatherTimesAndWords) {
  EXPECT_EQ(describe_server("Demo", 7), u"Маршрут: Demo\r\nСезон: Лето");
  EXPECT_EQ(parse_season("Winter"), 3);
  EXPECT_EQ(parse_season("3"), 3);
  EXPECT_FALSE(parse_season("fall"));
  EXPECT_EQ(parse_weather("RAIN"), 2);
  // Single digits are allowed: 7 * 3600 + 5 * 60 = 25500.
  EXPECT_EQ(parse_time_of_day("7:5"), 25500);
  EXPECT_EQ(parse_time_of_day("23:59:59"), 86399);
  for (const char* bad :
       {"24:00", "12", "12:", ":30", "12::30", "12:60", "-1:00", "1:2:3:4", " 1:00", "99999999999:0"})
    EXPECT_FALSE(parse_time_of_day(bad)) << bad;
  // Quotes keep the two blanks, text right after the closing quote belongs to the same word, and
  // an empty pair is a word of its own.
  EXPECT_EQ(split_console_words("  say  \"a  b\"c \"\"  x "),
            (std::vector<std::string>{"say", "a  bc", "", "x"}));
  // The fraction is cut off; rounding up would show 24:00:00, which is no time of day.
  EXPECT_EQ(format_time_of_day(86399.9), "23:59:59");
}

}  // namespace
}  // namespace tarvelo::server
