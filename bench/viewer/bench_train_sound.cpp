// The train sounds' frame: the sounds' update over 500 boxcars (ten trains of 50), each with its
// exterior source, on a sink that plays nothing, against the same 500 sources updated alone with
// inputs filled beforehand, the two in turn. The difference is what the train view adds per car:
// its inputs, the queues and the cab and aux passes of cars that have none.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <glm/geometric.hpp>

#include "bench_in_turn.h"
#include "bench_own_home.h"
#include "bench_stacked_trains.h"
#include "tarvelo/audio/sound_source.h"
#include "tarvelo/audio/voice_sink.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 10;
constexpr int kCars = 50;

class NullSink : public audio::VoiceSink {
 public:
  std::uint32_t start_voice(std::shared_ptr<const audio::AudioClip>, std::uint8_t, std::uint8_t) override {
    return next_++;
  }
  void release_voice(std::uint32_t) override {}
  void remove_voice(std::uint32_t) override {}
  void update_voice(std::uint32_t, float, float, const std::array<float, 3>&) override {}
  bool is_voice_playing(std::uint32_t) override { return false; }
  void seek_voice(std::uint32_t, std::uint64_t) override {}
  std::optional<std::uint64_t> voice_cursor(std::uint32_t) override { return std::nullopt; }

 private:
  std::uint32_t next_ = 1;
};

struct Trains {
  Trains() : root("bench-train-sound") {
    bench::write_long_consist(root, kCars, 0, "");
    placed = std::make_unique<bench::StackedTrains>(root, 9, kTrains);
    view = placed->view.get();
    const auto ends = view->car_position(view->player_unit(), kCars / 2);
    if (ends) camera.target = (ends->front + ends->rear) * 0.5f;
    view->sounds.update(*view, 0.05f, camera, sink);  // makes the sources
  }

  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  viewer::TrainModel* view = nullptr;
  viewer::ViewerCamera camera;
  NullSink sink;
};

Trains& trains() {
  static Trains shared;
  return shared;
}

std::size_t sources(const viewer::TrainModel& view) {
  std::size_t n = 0;
  for (const auto& unit : view.units)
    for (const auto& car : unit.cars) n += car.sounds.source != nullptr;
  return n;
}

// The sounds' update, and the same sources with each car's inputs as the view fills them (its middle,
// distance and straight-track radius, the engine kind's variables all 0 for wagons), in turn.
void BM_sound_and_sources(benchmark::State& state) {
  Trains& t = trains();
  const glm::vec3 eye = t.camera.eye();
  std::vector<audio::SoundSource*> list;
  std::vector<audio::SoundInputs> inputs;
  for (const auto& unit : t.view->units)
    for (std::size_t i = 0; i < unit.cars.size(); ++i) {
      if (!unit.cars[i].sounds.source) continue;
      list.push_back(unit.cars[i].sounds.source.get());
      audio::SoundInputs& in = inputs.emplace_back();
      const auto ends = t.view->car_position(unit, i);
      const glm::vec3 middle = ends ? (ends->front + ends->rear) * 0.5f : glm::vec3(0.0f);
      in.values[1] = glm::distance(eye, middle);
      in.values[11] = viewer::kStraightRadius;
      in.position = {middle.x, middle.y, middle.z};
    }
  if (sources(*t.view) != kTrains * kCars || list.size() != kTrains * kCars)
    state.SkipWithError("not every car has its source");
  bench::in_turn(
      state, "update_sound_ns", [&] { t.view->sounds.update(*t.view, 0.05f, t.camera, t.sink); },
      "sources_alone_ns",
      [&] {
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->update(0.05f, inputs[i], t.sink);
      });
}
BENCHMARK(BM_sound_and_sources)->Name("sound_and_sources")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return tarvelo::bench::run_in_own_home(argc, argv, "tarvelo-bench-train-sound");
}
