// The probe's room requests over the viewed cab, the demo engine's 3D cab: the room of a point and
// how much of the outside is heard in a room, with its doors and windows as they start, and the
// usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/train/cabs/cab_rooms.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

class ProbeRooms : public DemoProbeSuite<ProbeRooms> {
 public:
  static constexpr const char* kDemo = "train-probe-rooms-tests";
  // The engineer standing in the driven engine's cab, the viewed one: no `cab` request first.
  static void engine_cab(Session& s) {
    ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
    ASSERT_EQ(s.ask("sit 0"), "ok");
    ASSERT_EQ(s.ask("stand 0.7 1.25 3.2"), "ok");
  }
  // The demo cab's description as the generator wrote it.
  static tarvelo::formats::InteriorDetails interior() {
    return tarvelo::formats::parse_esd_interior(tarvelo::test_support::read_file(
        root_->root() / "TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.sd"));
  }
};

TEST_F(ProbeRooms, RequestsNeedAViewedCabAndTheirNumbers) {
  Session s = session();
  EXPECT_EQ(s.ask("room 0 3"), "error no cab");
  EXPECT_EQ(s.ask("heard -1"), "error no cab");
  engine_cab(s);
  for (const char* request : {"room", "room 1", "room 1 2 3", "room a 3", "room 0 nan"})
    EXPECT_EQ(s.ask(request), "error usage: room X Z") << request;
  for (const char* request : {"heard", "heard 0 1", "heard 0.5", "heard -2", "heard x"})
    EXPECT_EQ(s.ask(request), "error usage: heard R") << request;
}

TEST_F(ProbeRooms, TheDemoCabAnswersFromItsInteriorAreasDoorsAndWindows) {
  const tarvelo::formats::InteriorDetails cab = interior();
  ASSERT_TRUE(cab.error.empty()) << cab.error;
  Session s = session();
  engine_cab(s);
  EXPECT_EQ(s.ask("room 20 0"), "room -1");  // beside the engine
  EXPECT_EQ(s.ask("heard -1"), "heard 1.000");

  // Each area's middle is in the last area holding it; the room's doors and windows start as
  // the description has them.
  std::vector<float> doors, windows;
  for (const auto& d : cab.doors) doors.push_back(d.opened ? 1.0f : 0.0f);
  for (const auto& w : cab.windows) windows.push_back(w.opened ? 1.0f : 0.0f);
  const tarvelo::viewer::CabRooms rooms = tarvelo::viewer::build_cab_rooms(cab);
  for (std::size_t i = 0; i < cab.areas.size(); ++i) {
    const auto& n = cab.areas[i].numbers;
    const float x = (n[0] + n[2]) / 2, z = (n[1] + n[3]) / 2;
    int last = -1;
    for (std::size_t k = 0; k < cab.areas.size(); ++k) {
      const auto& m = cab.areas[k].numbers;
      if (m[0] < x && x < m[2] && m[3] < z && z < m[1]) last = static_cast<int>(k);
    }
    const std::string at = tarvelo::tools::fixed3(x) + " " + tarvelo::tools::fixed3(z);
    EXPECT_EQ(s.ask("room " + at), "room " + std::to_string(last)) << at;
  }
  // Room 0 exists even without areas: doors to names that are no room lead there.
  for (int r = 0; r < static_cast<int>(std::max<std::size_t>(cab.areas.size(), 1)); ++r)
    EXPECT_EQ(s.ask("heard " + std::to_string(r)),
              "heard " + tarvelo::tools::fixed3(rooms.transmission(r, -1, doors, windows)))
        << r;
}

}  // namespace
