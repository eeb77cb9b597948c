// The server's world and console messages applied: the console log, time, pause, route lengths,
// signal heads that wait, and tags nobody takes.
#include <gmock/gmock.h>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

net::Message reply(std::u16string_view text) {
  return {net::tag::kConsoleReply, net::encode_console_reply(text)};
}
net::Message say_message(std::u16string_view text) { return {net::tag::kMessage, net::encode_message(text)}; }

TEST(NetMessages, ConsoleLinesSplitTrimAndStayBounded) {
  ClientRig rig;
  // The empty line in the middle and the break at the end add nothing, so two lines remain.
  rig.apply(reply(u"a\n\nb\n"));
  EXPECT_THAT(rig.client->console_log(), ElementsAre("a", "b"));
  // Lines the messages add do not trim the log; the next reply does, to its newest 500.
  for (int i = 0; i < 600; ++i) rig.apply_output(say_message(u"m"));
  EXPECT_EQ(rig.client->console_log().size(), 602u);
  // 602 lines and 3 new ones make 605; the cut to 500 drops the oldest 105, "a" and "b" among
  // them.
  rig.apply(reply(u"x\ny\nz"));
  ASSERT_EQ(rig.client->console_log().size(), kConsoleReplyLines);
  EXPECT_EQ(rig.client->console_log().back(), "z");
  // Whatever adds them, no more than the cap are kept.
  ::testing::internal::CaptureStdout();
  for (std::size_t i = 0; i < kConsoleLogLines + 20; ++i) rig.apply(say_message(u"n"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rig.client->console_log().size(), kConsoleLogLines);
}

TEST(NetMessages, ServerTextsCannotStartALineOfTheirOwn) {
  ClientRig rig;
  // Each control character becomes a space, the final \r included, hence the blank before the
  // line's own end. Without this a server text could pass for a status line.
  EXPECT_EQ(rig.apply_output(say_message(u"hi\nstatus: playing\r")), "net: message: hi status: playing \n");
  // The escape character is replaced too, so the rest of the sequence stays as plain text and a
  // terminal does not act on it.
  rig.apply(reply(u"one\x1b[2Jtwo"));
  EXPECT_THAT(rig.client->console_log(), ElementsAre("hi status: playing ", "one [2Jtwo"));
}

TEST(NetMessages, WorldStateAndItsLines) {
  ClientRig rig;
  // The line is all that applying the message may print; an empty one means silence.
  struct Case {
    net::Message message;
    std::string line;
  } cases[] = {
      {{net::tag::kPause, {2}}, "net: paused\n"},
      {{net::tag::kPause, {0}}, "net: running\n"},
      {{net::tag::kServerDown, {}}, "net: the server is gone\n"},
      {{net::tag::kServerDown, {}}, ""},
      {{net::tag::kJunction, net::encode_junction({999999, 1, false})},
       "net: junction 1000000 branch 1 does not fit\n"},
      {{net::tag::kTime, net::encode_time(45000.0f)}, ""},
      {{net::tag::kSubstation, net::encode_substation({3, 1, 25000.0f, 0})},
       "net: substation 3 off, 25000 V\n"},
      {{net::tag::kSectionSource, net::encode_section_source({4, -1})}, "net: section 4 source -1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.apply_output(c.message), c.line) << c.line;
  rig.apply_output(say_message(u"go\tnow"));
  // The screen gets each change once: the second server_down and an unchanged pause give none.
  rig.apply_output({net::tag::kPause, {0}});
  std::vector<std::pair<ServerNotice::Kind, std::string>> notices;
  for (const ServerNotice& n : rig.client->take_notices()) notices.emplace_back(n.kind, n.text);
  using K = ServerNotice::Kind;
  EXPECT_THAT(notices,
              ElementsAre(std::pair(K::paused, std::string()), std::pair(K::running, std::string()),
                          std::pair(K::server_gone, std::string()), std::pair(K::message, "go now")));
  // Taking the notices empties the list, so the screen does not show one twice.
  EXPECT_TRUE(rig.client->take_notices().empty());
  EXPECT_TRUE(rig.client->server_gone());
  EXPECT_FALSE(rig.client->paused());
  // The time printed nothing when it came; it waited here to be taken.
  EXPECT_EQ(rig.client->take_server_time(), std::optional<double>(45000.0));
}

TEST(NetMessages, RouteLengthsAreKeptRemovedOrIgnored) {
  ClientRig rig;
  const auto left = [&](std::uint32_t train, float metres, std::uint8_t flags) {
    rig.apply({net::tag::kRouteLeft, net::encode_route_left({train, {metres, flags}})});
  };
  left(1, 120.0f, 1);
  // Zero is a length like others and stays in the map; a negative one, as for train 3 below,
  // removes the entry.
  left(2, 0.0f, 0);
  left(3, 50.0f, 0);
  left(3, -1.0f, 0);
  // NaN compares false with everything, so a test for negative lengths would not catch it; train 1
  // must keep its 120 m and its rear-first flag.
  left(1, std::numeric_limits<float>::quiet_NaN(), 0);
  const auto& map = rig.client->route_left();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(1).metres, 120.0f);
  EXPECT_TRUE(map.at(1).rear_first);
  EXPECT_EQ(map.at(2).metres, 0.0f);
}

TEST(NetMessages, SignalHeadsWaitNewestFirstInArrivalOrder) {
  ClientRig rig;
  const auto head = [](std::uint32_t item, std::uint16_t index, float aspect) {
    net::SignalHeadRecord record;
    record.signal_item = item;
    record.head = index;
    record.values[0] = aspect;
    return net::Message{net::tag::kSignalHead, net::encode_signal_head(record)};
  };
  rig.apply(head(7, 0, 1));
  rig.apply(head(8, 0, 2));
  rig.apply(head(7, 1, 3));
  // Same signal and head as the first message: the old entry goes and the new one joins the end,
  // leaving 8/0, 7/1 and 7/0 with aspect 4.
  rig.apply(head(7, 0, 4));
  const auto& pending = rig.client->pending_signal_heads();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].signal_item, 8u);
  EXPECT_EQ(pending[1].head, 1u);
  EXPECT_EQ(pending[2].values[0], 4.0f);
}

TEST(NetMessages, TheSummaryNamesWhatCameAndWhatNobodyTook) {
  StandInServer server;
  ClientRig rig({}, &server);
  rig.step_output();
  server.send_together({{net::tag::kPause, {1}},
                        {0x4699, {1, 2}},
                        {net::tag::kJunction, {1}}});  // does not decode: not left over
  rig.frames_until([&] { return rig.client->paused(); });
  // The pause leads the batch, so the client may be paused before the rest is in; the wait lets
  // the other two arrive before the summary.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Tag 0x4699 has no name and is printed in decimal, 18073.
  const std::string out = rig.step_output(10.0);
  EXPECT_THAT(out, HasSubstr("net: received: junction x1 pause x1 18073 x1 (left)\n"));
  // Nothing came since: no summary.
  EXPECT_EQ(count_of(rig.step_output(11.0), "received:"), 0u);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
