#pragma once
// Traffic trains for the tests: one engine placed on a network with a path traced from its
// rear end, handed to a traffic controller.

#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tarvelo::simulation::testing {

inline const formats::WagonDefinition& traffic_engine() {
  static const formats::WagonDefinition engine = make_engine(60000, 12);
  return engine;
}

// Places a one-engine train with its front at (node, offset) facing `forward` and gives the
// controller the way from its rear to the end point; false when the way cannot be traced.
inline std::unique_ptr<Train> traffic_train(const TrackNetwork& network, TrafficControl& control,
                                            uint32_t node, double offset, bool forward, PathPoint end,
                                            std::vector<PathPoint> before = {}) {
  auto train = std::make_unique<Train>(specs({&traffic_engine()}), TrainSettings{});
  EXPECT_TRUE(train->put_on_track(&network, node, offset, forward));
  train->set_traffic_driven(true);
  const double length = train->length();
  RoutePath path;
  path.name = "traffic";
  path.start = {node, forward ? offset - length : offset + length, forward};
  path.points = std::move(before);
  end.kind = kPointEnd;
  path.points.push_back(std::move(end));
  TracedPath traced = trace_path(network, path);
  EXPECT_EQ(traced.error, "");
  control.assign(train->id(), formats::TrackPath{}, std::move(traced));
  return train;
}

inline PathPoint place(uint32_t node, double offset, std::map<uint32_t, uint32_t> branches = {},
                       uint8_t kind = kPointEnd) {
  PathPoint p;
  p.kind = kind;
  p.node = node;
  p.offset = offset;
  p.branches = std::move(branches);
  return p;
}

}  // namespace tarvelo::simulation::testing
