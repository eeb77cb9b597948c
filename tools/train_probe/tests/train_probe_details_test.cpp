// A car's shape details on the demo: the engine's wheels hang on its body, the boxcar's on its
// two bogies, which give the simulation car its extents.
#include <gtest/gtest.h>

#include <string>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

class ProbeDetails : public DemoProbeSuite<ProbeDetails> {
 public:
  static constexpr const char* kDemo = "train-probe-details-tests";
};

TEST_F(ProbeDetails, WheelsBogiesAndExtentsComeFromTheCarsShape) {
  Session s = session();
  s.id("place Demo_Goods 2 300 1 0");
  // The frames' models hold no shape: the extents wait for the details.
  EXPECT_EQ(s.ask("update 0.05 3").substr(0, 7), "updated");
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"details 0 0",
       "details rail 0.325 wheels 2 onbody 2 bogies 0 front 0 pantographs 0 frames 0 doors 0 drags 0 extents "
       "none"},
      {"details 0 1",
       "details rail 0.325 wheels 2 onbody 0 bogies 2 front 1 pantographs 0 frames 0 doors 0 drags 0 extents "
       "3.500 3.500"},
      {"details 0 3",
       "details rail 0.325 wheels 2 onbody 2 bogies 0 front 0 pantographs 0 frames 0 doors 0 drags 0 extents "
       "none"},
      // Read once: asked again, the car answers the same.
      {"details 0 1",
       "details rail 0.325 wheels 2 onbody 0 bogies 2 front 1 pantographs 0 frames 0 doors 0 drags 0 extents "
       "3.500 3.500"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = s.lines(c.request);
    ASSERT_EQ(lines.size(), 1u) << c.request;  // no renumbering line
    EXPECT_EQ(lines[0], c.answer) << c.request;
  }
  for (const char* bad : {"details", "details 0", "details x 1", "details 0 9", "details 5 0"})
    EXPECT_EQ(words(s.ask(bad))[0], "error") << bad;
}

}  // namespace
