// The host's pending text: the line rule at its limit, what one reply takes of it, and the trace.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tarvelo/dllhost/host/dll_session.h"

namespace tarvelo::dllhost {
namespace {

TEST(PendingText, TakesOneMoreLineAtTheLimitAndNoneAbove) {
  DllSession session;
  session.append_text(std::u16string(DllSession::PENDING_TEXT_LIMIT - 1, u'x'));  // and its line feed
  ASSERT_EQ(session.pending_text().size(), 16000u);
  session.append_text(u"last");
  EXPECT_EQ(session.pending_text().size(), 16005u);
  EXPECT_EQ(session.pending_text().substr(16000), u"last\n");
  session.append_text(u"dropped");
  EXPECT_EQ(session.pending_text().size(), 16005u);

  DllSession above;
  above.append_text(std::u16string(16000, u'y'));  // 16001 units with the line feed
  above.append_text(u"dropped");
  EXPECT_EQ(above.pending_text().size(), 16001u);
}

TEST(PendingText, AReplyTakesItsShareAndLeavesTheRestWithoutSplittingAPair) {
  DllSession session;
  // 1022 units, then a pair that would be cut by the 1023-unit share.
  session.append_text(std::u16string(1022, u'a') + u"\U0001F682" + u"tail");
  const std::u16string first = session.take_text(1023);
  EXPECT_EQ(first, std::u16string(1022, u'a'));
  EXPECT_EQ(session.take_text(1023), u"\U0001F682tail\n");
  EXPECT_EQ(session.take_text(1023), u"");
}

TEST(Trace, WritesEachKeyOnceAndOnlyWhileSwitchedOn) {
  ::unsetenv("TARVELO_DLLHOST_TRACE");
  DllSession session;
  session.trace_once(u"refused0/1", u"off: no line");
  ::setenv("TARVELO_DLLHOST_TRACE", "", 1);  // set, even empty, switches it on
  session.trace_once(u"refused0/1", u"CanSwitch 0 to 1: refused");
  session.trace_once(u"refused0/1", u"CanSwitch 0 to 1: refused again");
  session.trace_once(u"Refused0/1", u"another key: case counts");
  ::unsetenv("TARVELO_DLLHOST_TRACE");
  session.trace_once(u"third", u"off again");
  EXPECT_EQ(session.pending_text(), u"CanSwitch 0 to 1: refused\nanother key: case counts\n");
}

TEST(CurrentState, IsTheLastStateMadeAndNoneAfterIt) {
  EXPECT_EQ(DllSession::current(), nullptr);
  {
    DllSession session;
    EXPECT_EQ(DllSession::current(), &session);
  }
  EXPECT_EQ(DllSession::current(), nullptr);
}

}  // namespace
}  // namespace tarvelo::dllhost
