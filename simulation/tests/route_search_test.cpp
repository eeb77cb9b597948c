/*
 * Checks route search and path tracing against small hand-wired track networks. The route tests go
 * from a start place and a target point to a RouteResult, and compare its legs, junction passes
 * and length with values worked out by hand. The path tests take a written path through
 * resolve_path to a RoutePath and on through trace_path to runs of legs; one also writes the runs
 * out again and reads them back. Expected lengths follow from the section lengths given to the
 * builder.
 */
#include "tarvelo/simulation/traffic/route_search.h"
#include "network_builder.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

PathPoint point_at(uint32_t node, double offset, uint8_t kind = kPointEnd) {
  PathPoint p;
  p.kind = kind;
  p.node = node;
  p.offset = offset;
  return p;
}

// The target goes in twice: its node and offset as the place to reach, and the whole point for the
// junctions and branches the way must keep to.
RouteResult route(const TrackNetwork& n, TrackLocation from, const PathPoint& to) {
  return search_route(n, from, to.node, to.offset, to);
}

// Puts a whole way into one string, so that one check compares it: node 2 forward and then node 4
// backward gives "2+ 4- ". The space stays after the last leg too, so expected strings end in one.
std::string leg_words(const RouteResult& r) {
  std::string out;
  for (const TrackLeg& l : r.legs) out += std::to_string(l.node) + (l.forward ? "+ " : "- ");
  return out;
}

// 2 - junction 10 (main branch 0) - 3 (main_length) or 4 (side_length) - trailing 11 - 5.
std::unique_ptr<TrackNetwork> loop(float main_length, float side_length) {
  // Length comes from the sections and the joins from the pins, not from coordinates: with
  // main_length 400 node 3 ends at z = 500 while node 5 begins at z = 900, and the way still runs
  // on.
  NetworkBuilder b;
  b.straight(1, 100).straight(2, main_length).straight(3, side_length).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(10)});
  b.junction(10, 50, {at_end(2), at_start(3), at_start(4)});
  b.vector_node(3, {2}, {at_end(10), at_end(11)}, 0, 100);
  b.vector_node(4, {3}, {at_end(10), at_end(11)}, 0, 100, static_cast<float>(M_PI / 2));
  b.junction(11, 50, {at_start(5), at_end(3), at_end(4)});
  b.vector_node(5, {1}, {at_start(11), at_start(6)}, 0, 900);
  b.end_node(6, {at_end(5)});
  // Places the junctions at 100 and 900 along z, where node 2 ends and node 5 begins. The path
  // tests find junctions by place, so moving either one changes their results.
  b.uid(10, 0, 0, 10, 0, 100);
  b.uid(11, 0, 0, 11, 0, 900);
  return b.build();
}

// 2 - A(20) -b0- 3 (1000 m) ------------- B(22) trailing - 5 - end
//            -b1- 4 (10 m) - C(21) -b0- 6 (10 m) -/
//                                 -b1- 7 - end
std::unique_ptr<TrackNetwork> three_junctions() {
  NetworkBuilder b;
  // From offset 50 on node 2 to offset 50 on node 5 the way over C is 50 + 10 + 10 + 50 = 120 m,
  // the way along node 3 is 50 + 1000 + 50 = 1100 m.
  b.straight(1, 100).straight(2, 1000).straight(3, 10).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(20)});
  b.junction(20, 50, {at_end(2), at_start(3), at_start(4)});
  b.vector_node(3, {2}, {at_end(20), at_end(22)});
  b.vector_node(4, {3}, {at_end(20), at_start(21)});
  b.junction(21, 50, {at_end(4), at_start(6), at_start(7)});
  b.vector_node(6, {3}, {at_end(21), at_end(22)});
  b.vector_node(7, {3}, {at_end(21), at_start(8)});
  b.end_node(8, {at_end(7)});
  b.junction(22, 50, {at_start(5), at_end(3), at_end(6)});
  b.vector_node(5, {1}, {at_start(22), at_start(9)});
  b.end_node(9, {at_end(5)});
  return b.build();
}

// The two loops bracket the preference for the main branch: 99 m of extra length is accepted and
// 101 m is not, so the limit lies between them.
TEST(RouteSearch, CasesOverSmallNetworks) {
  const auto line = testing::straight_line(3);
  const auto three = three_junctions();
  const auto shorter_main = loop(299, 200);  // main 99 m longer: still the main line
  const auto longer_main = loop(301, 200);   // 101 m longer: the diverging way wins
  // The order of the list counts: 20 then 22 asks for A straight to B, while 22 then 20 cannot be
  // met, as A comes first on the way from node 2. An empty list asks for nothing.
  auto through = [](std::vector<uint32_t> junctions) {
    PathPoint p = point_at(5, 50);
    p.junctions_to_pass = std::move(junctions);
    return p;
  };
  struct Case {
    const char* what;
    const TrackNetwork* network;
    TrackLocation from;
    PathPoint to;
    bool valid;
    double length;
    std::string legs;
  };
  // Offset 5 is behind a forward start at 10, and with an end node on either side there is no way
  // round to it; a backward start has it 5 m ahead. A target 0.0000005 m behind still counts as
  // reached at length 0, so rounding does not fail the search.
  const Case cases[] = {
      {"ahead on the start node", line.get(), {2, 10, true}, point_at(2, 250), true, 240, "2+ "},
      {"a hair behind is still ahead",
       line.get(),
       {2, 10, true},
       point_at(2, 10 - 0.0000005),
       true,
       0,
       "2+ "},
      {"behind on a line with ends", line.get(), {2, 10, true}, point_at(2, 5), false, 0, ""},
      {"backward start, target behind it", line.get(), {2, 10, false}, point_at(2, 5), true, 5, "2- "},
      {"shortest way through the side", three.get(), {2, 50, true}, through({}), true, 120, "2+ 4+ 6+ 5+ "},
      {"A then B rejects a way over C",
       three.get(),
       {2, 50, true},
       through({20, 22}),
       true,
       1100,
       "2+ 3+ 5+ "},
      {"A, C, B follows them", three.get(), {2, 50, true}, through({20, 21, 22}), true, 120, "2+ 4+ 6+ 5+ "},
      {"B before A has no way", three.get(), {2, 50, true}, through({22, 20}), false, 0, ""},
      {"main 99 m longer wins", shorter_main.get(), {2, 50, true}, point_at(5, 50), true, 399, "2+ 3+ 5+ "},
      {"main 101 m longer loses", longer_main.get(), {2, 50, true}, point_at(5, 50), true, 300, "2+ 4+ 5+ "},
      {"start on no vector node", line.get(), {1, 0, true}, point_at(2, 5), false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RouteResult r = route(*c.network, c.from, c.to);
    EXPECT_EQ(r.valid, c.valid);
    if (!r.valid) continue;
    EXPECT_NEAR(r.length, c.length, 1e-6);
    EXPECT_EQ(leg_words(r), c.legs);
    EXPECT_EQ(r.end.node, c.to.node);
    EXPECT_DOUBLE_EQ(r.end.offset, c.to.offset);
    double sum = 0;
    // Legs follow on without a gap: each start is the sum of the lengths before it. For the 120 m
    // way the starts are 0, 50, 60 and 70.
    for (const TrackLeg& l : r.legs) {
      EXPECT_NEAR(l.start, sum, 1e-9);
      sum += l.length();
    }
    EXPECT_NEAR(sum, r.length, 1e-9);
  }
  // The passes of the side way, at the distances where the legs meet.
  const RouteResult side = route(*three, {2, 50, true}, through({}));
  // Passes come in the order of travel, with distances from the start of the route: A at 50, C at
  // 60 and B at 70.
  ASSERT_EQ(side.passes.size(), 3u);
  EXPECT_EQ(side.passes[0].node, 20u);
  EXPECT_TRUE(side.passes[0].facing);
  EXPECT_EQ(side.passes[0].branch, 1u);
  EXPECT_DOUBLE_EQ(side.passes[0].distance, 50);
  EXPECT_EQ(side.passes[2].node, 22u);
  EXPECT_FALSE(side.passes[2].facing);
  // For a trailing pass the branch is the one the way comes in by: node 6 is wired to B's second
  // branch, hence 1.
  EXPECT_EQ(side.passes[2].branch, 1u);
  EXPECT_DOUBLE_EQ(side.passes[2].distance, 70);
}

TEST(RouteSearch, PinnedBranchesAndDamagedJunctionWiring) {
  const auto three = three_junctions();
  PathPoint p = point_at(5, 50);
  // A pin outranks length: branch 0 of A leads to node 3, so 1100 m is taken although 120 m would
  // do.
  p.branches[20] = 0;
  EXPECT_EQ(leg_words(route(*three, {2, 50, true}, p)), "2+ 3+ 5+ ");

  // Junctions whose both branches lead into the next one's trunk: 2^40 ways within 40 hops.
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(100)});
  for (uint32_t k = 100; k < 140; ++k) b.junction(k, 50, {at_end(2), at_start(k + 1), at_start(k + 1)});
  b.junction(140, 50, {at_end(2), at_start(3), at_start(3)});
  b.vector_node(3, {1}, {at_end(140), at_start(4)});
  b.end_node(4, {at_end(3)});
  const auto damaged = b.build();
  const auto begun = std::chrono::steady_clock::now();
  std::vector<Transition> out;
  // A walk that gives up leaves the list empty, and the search then reports no way, although node
  // 3 is wired to the last junction.
  transitions(*damaged, 2, 1, {}, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(route(*damaged, {2, 0, true}, point_at(3, 10)).valid);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
}

// Thirteen junctions in a row, both branches of each into the next one's trunk: 8192 ways, more
// than a walk tries, so the walk with no branch pinned gives up before it has tried the last.
// Pinned to it, the way is one of 14 steps and is found.
TEST(RouteSearch, PinnedBranchesFindAWayThatTheUnpinnedWalkGivesUpBefore) {
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(100)});
  for (uint32_t k = 100; k < 112; ++k) b.junction(k, 50, {at_end(2), at_start(k + 1), at_start(k + 1)});
  b.junction(112, 50, {at_end(2), at_start(3), at_start(3)});
  b.vector_node(3, {1}, {at_end(112), at_start(4)});
  b.end_node(4, {at_end(3)});
  const auto net = b.build();
  PathPoint p = point_at(3, 10);
  // Branch 0 would reach the same node 3 at the same length, so only the check on the passes below
  // shows that the pins were kept.
  for (uint32_t k = 100; k <= 112; ++k) p.branches[k] = 1;
  for (int search = 0; search < 2; ++search) {
    const RouteResult r = route(*net, {2, 0, true}, p);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(leg_words(r), "2+ 3+ ");
    ASSERT_EQ(r.passes.size(), 13u);
    for (const RoutePass& pass : r.passes) EXPECT_EQ(pass.branch, 1u);
    EXPECT_DOUBLE_EQ(r.length, 110);
  }
}

// The search takes its junction steps from the same pin walk as moves: a node joined to one
// junction by both its ends leaves by the branch that names the end it leaves at.
TEST(RouteSearch, TransitionsAgreeWithTheSetJunctionWalk) {
  // 3 (both ends trailing into 10: branch 0 its end, branch 1 its start) - 10 trunk - 5 - end 6.
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(50, 0);
  b.vector_node(3, {1}, {at_end(10), at_end(10)});
  b.junction(10, 50, {at_start(5), at_end(3), at_start(3)});
  b.vector_node(5, {1}, {at_start(10), at_start(6)});
  b.end_node(6, {at_end(5)});
  const auto net = b.build();
  std::vector<Transition> out;
  for (const int direction : {1, 0}) {
    transitions(*net, 3, direction, {}, out);
    ASSERT_EQ(out.size(), 1u) << direction;
    EXPECT_EQ(out[0].node, 5u);
    EXPECT_TRUE(out[0].forward);
    EXPECT_EQ(out[0].passes, (std::vector<JunctionPass>{{10, false, direction == 1 ? 0u : 1u, false}}));
    MoveStop stop = MoveStop::none;
    // next_vector_node follows the junction as it is set, whereas transitions lists what the
    // wiring allows. The two agree in direction 1, which uses the set branch; leaving by the start
    // trails in from the other branch, which only transitions accepts.
    const auto step = next_vector_node(*net, 3, direction == 1, stop);
    if (direction == 1) {
      ASSERT_TRUE(step.has_value());
      EXPECT_EQ(step->junctions, out[0].passes);
    } else {
      EXPECT_EQ(stop, MoveStop::refused) << "set for branch 0, so trailing from branch 1 refuses";
    }
  }
  // Backward from node 5 the junction is met at its trunk, so both branches are open. Branch 0
  // enters node 3 at its end, offset 100, running backward; branch 1 enters at its start, offset
  // 0, running forward.
  transitions(*net, 5, 0, {}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].node, 3u);
  EXPECT_FALSE(out[0].forward);
  EXPECT_EQ(out[0].entry, 100.0);
  EXPECT_EQ(out[1].node, 3u);
  EXPECT_TRUE(out[1].forward);
  EXPECT_EQ(out[1].entry, 0.0);
  transitions(*net, 5, 0, {{10, 1}}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].passes, (std::vector<JunctionPass>{{10, true, 1, false}}));
}

TEST(TrackRun, LocationAndLegQueries) {
  TrackRun run;
  // The first leg covers offsets 10 to 60, the second runs backward from 40 to 0 and starts 50 m
  // into the run. Distance 70 is thus 20 m into the second leg, at offset 40 - 20 = 20. Distances
  // outside the run are held to its two ends.
  run.legs = {{2, true, 10, 60, 0}, {3, false, 40, 0, 50}};
  EXPECT_DOUBLE_EQ(run.length(), 90);
  EXPECT_EQ(run.location_at(20), (TrackLocation{2, 30, true}));
  EXPECT_EQ(run.location_at(70), (TrackLocation{3, 20, false}));
  EXPECT_EQ(run.location_at(500), (TrackLocation{3, 0, false}));
  EXPECT_EQ(run.location_at(-5), (TrackLocation{2, 10, true}));
  size_t leg = 9;
  EXPECT_DOUBLE_EQ(*run.find_leg(3, 40.4, 0, &leg), 50);  // 0.4 m outside, clamped
  EXPECT_EQ(leg, 1u);
  EXPECT_DOUBLE_EQ(*run.find_leg(2, 9.6, 1), 0);
  // Offset 9.4 is 0.6 m short of the leg and finds nothing, while 9.6 is 0.4 m short and is taken
  // as distance 0.
  EXPECT_FALSE(run.find_leg(2, 9.4, 0));
  EXPECT_FALSE(TrackRun{}.location_at(0));
}

formats::TrackPathPoint pat_point(double x, double z, uint32_t kind = 1) {
  formats::TrackPathPoint p;
  p.x = x;
  p.z = z;
  p.kind = kind;
  return p;
}

// Chains the places in the order given: each node holds its flags, the index of the next node and
// the index of its own point. The last has no next, and the second link stays empty throughout.
formats::TrackPath pat(std::vector<std::pair<formats::TrackPathPoint, uint32_t>> places) {
  formats::TrackPath path;
  path.path_name = "test";
  for (size_t i = 0; i < places.size(); ++i) {
    path.points.push_back(places[i].first);
    path.nodes.push_back({places[i].second,
                          i + 1 < places.size() ? static_cast<uint32_t>(i + 1) : formats::kPathNoNext,
                          formats::kPathNoNext, static_cast<uint32_t>(i)});
  }
  return path;
}

TEST(PathTracing, ResolveAndTraceCases) {
  const auto line = testing::straight_line(3);
  const auto junctions = loop(400, 200);
  struct Case {
    const char* what;
    const TrackNetwork* network;
    formats::TrackPath path;
    std::string error;
  };
  formats::TrackPath bad;
  bad.error = "line 3: no TrackPDPs";
  formats::TrackPath looped = pat({{pat_point(0, 10), 0}, {pat_point(0, 50), 0}, {pat_point(0, 90), 0}});
  looped.nodes[1].next = 0;  // back to the first: the chain stops at the repeat
  const Case cases[] = {
      {"read error passes through", line.get(), bad, "line 3: no TrackPDPs"},
      {"empty", line.get(), formats::TrackPath{}, "empty path"},
      {"off the track", line.get(), pat({{pat_point(0, 10), 0}, {pat_point(50, 50), 0}}),
       "no track at path point 1"},
      {"junction point far from one", line.get(), pat({{pat_point(0, 10), 0}, {pat_point(0, 50, 2), 0}}),
       "no junction at path point 1"},
      {"one point", line.get(), pat({{pat_point(0, 10), 0}}), "the path has fewer than two points"},
      {"starts at a junction", junctions.get(), pat({{pat_point(0, 100, 2), 0}, {pat_point(0, 50), 0}}),
       "the path starts at a junction"},
      {"ends at a junction", junctions.get(), pat({{pat_point(0, 50), 0}, {pat_point(0, 99, 2), 0}}),
       "the path ends at a junction"},
      {"loop stops at the repeat", line.get(), looped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const RoutePath r = resolve_path(*c.network, c.path, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(r.valid, c.error.empty());
  }
  const RoutePath looped_path = resolve_path(*line, looped);
  // The first place becomes the start and is not among the points. The second links back to it and
  // so becomes the end, and the third, which no node links to, does not appear.
  ASSERT_EQ(looped_path.points.size(), 1u);
  EXPECT_EQ(looped_path.points[0].kind, kPointEnd);

  // A junction point settles the branch for the next point; a backward start is found.
  const RoutePath side = resolve_path(*junctions, pat({{pat_point(0, 60), 0},
                                                       {pat_point(0, 100, 2), 0},
                                                       {pat_point(50, 100), 2 | (30u << 16)},
                                                       {pat_point(0, 40), 0}}));
  ASSERT_TRUE(side.valid);
  EXPECT_EQ(side.name, "test");
  EXPECT_TRUE(side.start.forward);
  // Only the wait and the end count as points. The junction place is folded into the wait as
  // junction 10 and branch 1, which leads to node 4; the upper half of the wait's flags holds its
  // 30.
  ASSERT_EQ(side.points.size(), 2u);
  EXPECT_EQ(side.points[0].kind, kPointWait);
  EXPECT_FLOAT_EQ(side.points[0].wait, 30);
  EXPECT_EQ(side.points[0].junctions_to_pass, std::vector<uint32_t>{10});
  EXPECT_EQ(side.points[0].branches.at(10), 1u);
  EXPECT_EQ(side.points[1].kind, kPointEnd);
  const RoutePath backward = resolve_path(*line, pat({{pat_point(0, 150), 0}, {pat_point(0, 20), 0}}));
  ASSERT_TRUE(backward.valid);
  EXPECT_FALSE(backward.start.forward);
}

TEST(PathTracing, ReversalsAndUnreachablePoints) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1, 1, 1}, {at_end(1), at_start(3)});
  b.end_node(3, {at_end(2)});
  b.end_node(4, {at_start(5)});
  b.vector_node(5, {1}, {at_end(4), at_start(6)}, 500, 0);
  b.end_node(6, {at_end(5)});
  const auto network = b.build();

  RoutePath path;
  path.name = "shunt";
  path.start = {2, 10, true};
  path.points = {point_at(2, 80, kPointOrdinary), point_at(2, 200, kPointReversal),
                 point_at(2, 30, kPointEnd)};
  const TracedPath traced = trace_path(*network, path);
  ASSERT_EQ(traced.error, "");
  // A reversal closes a run, and the next begins at the same place the other way: 10 to 200 is 190
  // m, then 200 back to 30 is 170 m. Distances start again at 0, while a stop's point index counts
  // through the whole path, so the end is 2.
  ASSERT_EQ(traced.runs.size(), 2u);
  EXPECT_EQ(traced.runs[0].legs.size(), 1u);  // the two routes on node 2 join into one leg
  EXPECT_DOUBLE_EQ(traced.runs[0].length(), 190);
  ASSERT_EQ(traced.runs[0].stops.size(), 2u);
  EXPECT_DOUBLE_EQ(traced.runs[0].stops[0].distance, 70);
  EXPECT_EQ(traced.runs[0].stops[1].kind, kPointReversal);
  const TrackRun& back = traced.runs[1];
  ASSERT_EQ(back.legs.size(), 1u);
  EXPECT_EQ(back.legs[0], (TrackLeg{2, false, 200, 30, 0}));
  EXPECT_DOUBLE_EQ(back.stops[0].distance, 170);
  EXPECT_EQ(back.stops[0].point, 2u);

  path.points = {point_at(2, 80, kPointOrdinary), point_at(2, 90, kPointOrdinary),
                 point_at(5, 50, kPointEnd)};
  const TracedPath cut = trace_path(*network, path);
  // The message counts the start as 0, so the last of the three points is 3. The first two could
  // be reached, yet no runs are returned: a failed trace gives nothing in part.
  EXPECT_EQ(cut.error, "no way to point 3 (node 5)");
  EXPECT_TRUE(cut.runs.empty());
  std::string error;
  EXPECT_FALSE(resolve_path(*network, pat({{pat_point(0, 10), 0}, {pat_point(500, 50), 0}}), &error).valid);
  EXPECT_EQ(error, "the path's first leg does not connect");
  path.start.node = 1;
  EXPECT_EQ(trace_path(*network, path).error, "the start is not on a track");
  path.start.node = 2;
  path.points.clear();
  EXPECT_EQ(trace_path(*network, path).error, "the path has no end point");
}

TEST(PathTracing, RunsWrittenAsAPathTraceTheSameWay) {
  // The main line is far longer: only the guide place written after the facing junction keeps
  // the re-read path on it.
  const auto network = loop(400, 200);
  RoutePath path;
  path.name = "main";
  path.start = {2, 50, true};
  PathPoint end = point_at(5, 50);
  end.branches[10] = 0;
  path.points = {end};
  // The pin holds the way to 50 + 400 + 50 = 500 m; without it the 300 m side way would win.
  const TracedPath traced = trace_path(*network, path);
  ASSERT_EQ(traced.error, "");
  ASSERT_EQ(traced.runs.size(), 1u);
  ASSERT_EQ(traced.runs[0].passes.size(), 2u);

  const formats::TrackPath written = path_to_pat_points(*network, path.name, path.start, traced.runs);
  ASSERT_EQ(written.nodes.size(), 5u);  // start, junction, guide, junction, end
  EXPECT_EQ(written.points[1].kind, 2u);
  EXPECT_EQ(written.nodes[2].flags, 4u);
  const formats::TrackPathPoint& guide = written.points[2];
  const double past = std::hypot(guide.x - 0, guide.z - 100);
  // The guide must lie past the junction at (0, 100), since a place on the junction itself would
  // not tell the branches apart.
  EXPECT_GT(past, 0);
  EXPECT_LE(past, 5 + 1e-9);
  EXPECT_EQ(written.nodes[4].flags, 0u);
  EXPECT_EQ(written.nodes[4].next, formats::kPathNoNext);

  const formats::TrackPath reread = formats::parse_path(formats::write_path(written));
  ASSERT_EQ(reread.error, "");
  std::string error;
  const RoutePath resolved = resolve_path(*network, reread, &error);
  ASSERT_TRUE(resolved.valid) << error;
  const TracedPath again = trace_path(*network, resolved);
  ASSERT_EQ(again.error, "");
  ASSERT_EQ(again.runs.size(), 1u);
  EXPECT_NEAR(again.runs[0].length(), traced.runs[0].length(), 0.01);
  ASSERT_EQ(again.runs[0].legs.size(), traced.runs[0].legs.size());
  for (size_t i = 0; i < again.runs[0].legs.size(); ++i) {
    EXPECT_EQ(again.runs[0].legs[i].node, traced.runs[0].legs[i].node);
    EXPECT_NEAR(again.runs[0].legs[i].length(), traced.runs[0].legs[i].length(), 0.01);
  }

  // Without the guide the search takes the short side way.
  formats::TrackPath unguided = reread;
  // Links the first junction straight to the second, index 3, and so steps over the guide at index
  // 2.
  unguided.nodes[1].next = 3;
  const TracedPath side = trace_path(*network, resolve_path(*network, unguided));
  ASSERT_EQ(side.error, "");
  EXPECT_EQ(side.runs[0].legs[1].node, 4u);
}

TEST(PathTracing, NearestPlacesOnRuns) {
  const auto line = testing::straight_line(3);
  std::vector<TrackRun> runs(2);
  runs[0].legs = {{2, true, 0, 100, 0}};
  runs[1].legs = {{2, false, 250, 150, 0}};
  // Run 0 ends at offset 100, far outside the 5 m limit. Run 1 goes back from 250, so offset 200
  // is 50 m along it. The place found is 200 and not 200.2, which leaves 0.2 m along the track in
  // the gap besides the 2 m to the side.
  const auto found = nearest_on_runs(*line, runs, {0, 0, 2, 0, 200.2}, 5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].run, 1u);
  EXPECT_DOUBLE_EQ(found[0].distance, 50);
  EXPECT_NEAR(found[0].gap, std::hypot(2, 0.2), 1e-9);
  EXPECT_TRUE(nearest_on_runs(*line, runs, {0, 0, 50, 0, 50}, 5).empty());

  // Of two junctions equally near, the higher index.
  const auto junctions = loop(400, 200);
  // The junctions stand at 100 and 900, so from 500 both are 400 m off, and a distance equal to
  // the limit still counts. From 499 junction 10 is 399 m off and 11 is 401: distance decides
  // before index.
  EXPECT_EQ(find_junction_near(*junctions, {0, 0, 0, 0, 500}, 400), 11u);
  EXPECT_EQ(find_junction_near(*junctions, {0, 0, 0, 0, 499}, 400), 10u);
  EXPECT_FALSE(find_junction_near(*junctions, {0, 0, 0, 0, 500}, 399));
}

}  // namespace
}  // namespace tarvelo::simulation
