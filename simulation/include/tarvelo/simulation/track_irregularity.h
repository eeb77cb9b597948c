#pragma once
// The track's continuous irregularities along a node: a sum of waves fixed by the node index,
// fading in over the first and last 12 m of the node.

#include <cstdint>

namespace tarvelo::simulation {

struct TrackIrregularity {
  double vertical = 0;     // m, up
  double lateral = 0;      // m, towards the node's right
  double cross_level = 0;  // m, the right rail above the left
};

// At an offset of a node of that length, seen through a wheelbase of `averaging` metres.
TrackIrregularity track_irregularity(uint32_t node, double length, double offset, double averaging);

// One component: five octaves of waves between the two wavelengths with an RMS amplitude of
// `amplitude` before averaging. Advances the stream state.
double irregularity_wave(uint64_t& state, double offset, double averaging, double amplitude, double shortest,
                         double longest);

}  // namespace tarvelo::simulation
