#pragma once
// The track's continuous irregularities along a node: a sum of waves fixed by the node index,
// fading in over the first and last 12 m of the node.

#include <array>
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

// The waves of one node, which depend only on its index and the averaging length: kept while a
// train's bogies run on the node, so each sample costs the sines alone.
class TrackIrregularityProfile {
 public:
  struct Wave {
    std::array<double, 5> wavelength{}, phase{}, weight{};  // weight: octave weight x averaging
    double amplitude = 0;
    double sum = 0;  // of the squared octave weights, halved

    static Wave draw(uint64_t& state, double averaging, double amplitude, double shortest, double longest);
    double at(double offset) const;
  };

  TrackIrregularityProfile(uint32_t node, double averaging);
  // At an offset of the node, whose length is given.
  TrackIrregularity at(double length, double offset) const;

  uint32_t node() const { return node_; }
  double averaging() const { return averaging_; }

 private:
  uint32_t node_;
  double averaging_;
  double spread_;  // the node's own scale
  Wave vertical_, lateral_, cross_;
};

}  // namespace tarvelo::simulation
