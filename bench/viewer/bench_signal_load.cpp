// The signal view's load over a generated route of 400 world tiles with 5000 signals, against
// reading the same tiles alone, and the per-frame lamp submission of 500 signals with warm caches.

#include <benchmark/benchmark.h>

#include "bench_in_turn.h"
#include "bench_signal_line.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// The same text serves twice: GeneratedRoute writes it to disk as sigcfg.dat, and
// BM_Submit500Signals parses it straight from memory. STOP, APPROACH_1 and CLEAR_1 all name the
// one draw state Red, so whichever aspect a signal shows, it draws the same single lamp.
const char* kSigcfg =
    "SIMISA@@@@@@@@@@JINX0h0t______\r\n"
    "LightsTab ( 1 LightsTabEntry ( \"Red\" colour ( 255 255 0 0 ) ) )\r\n"
    "SignalTypes ( 1\r\n"
    "  SignalType ( \"Block\" SignalFnType ( NORMAL )\r\n"
    "    SignalLights ( 1 SignalLight ( 0 \"Red\" Position ( 0 4 0.2 ) Radius ( 0.1 ) ) )\r\n"
    "    SignalDrawStates ( 1 SignalDrawState ( 0 \"Red\" DrawLights ( 1 DrawLight ( 0 ) ) ) )\r\n"
    "    SignalAspects ( 3 SignalAspect ( STOP \"Red\" ) SignalAspect ( APPROACH_1 \"Red\" )\r\n"
    "      SignalAspect ( CLEAR_1 \"Red\" ) )\r\n"
    "  )\r\n"
    ")\r\n";

// Makes the parent folders first, since an output stream does not create them. Binary mode keeps
// the \r\n line ends as they are given.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each coordinate is printed with its sign and padded with zeros to seven characters, so tile 3, 0
// becomes w+000003+000000.w.
std::string tile_name(int x, int z) {
  char name[64];
  std::snprintf(name, sizeof name, "w%+07d%+07d.w", x, z);
  return name;
}

// 20 x 20 tiles; 5000 signals spread over them, a few static objects beside each.
struct GeneratedRoute {
  fs::path root;
  std::shared_ptr<core::Vfs> vfs = std::make_shared<core::Vfs>();
  // Paths within the vfs, not on disk, in the order the tiles were written; the tiles-alone half
  // of the benchmark walks this list.
  std::vector<core::VirtualPath> tiles;

  GeneratedRoute() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and gives
    // each run a folder of its own.
    std::string folder = (fs::temp_directory_path() / "tarvelo-bench-signals-XXXXXX").string();
    root = ::mkdtemp(folder.data());
    write(root / "ROUTES/B/sigcfg.dat", kSigcfg);
    // Runs on across the tiles rather than starting again in each, so the signals are numbered 1
    // to 5000 over the whole route. The same number serves as the signal's TrItemId.
    uint32_t uid = 1;
    for (int k = 0; k < 400; ++k) {
      // Row by row: k = 45 gives x = 5, z = 2.
      const int x = k % 20, z = k / 20;
      std::string body = "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\r\n";
      const int signals = 12 + (k < 200 ? 1 : 0);  // 200 x 13 + 200 x 12 = 5000
      for (int s = 0; s < signals; ++s, ++uid)
        body += " Signal ( UiD ( " + std::to_string(uid) + " ) FileName ( sig.s ) Position ( " +
                std::to_string(s * 10) +
                " 0 5 ) QDirection ( 0 0 0 1 ) SignalSubObj ( 00000001 ) SignalUnits ( 1 SignalUnit ( 0 "
                "TrItemId ( 0 " +
                std::to_string(uid) + " ) ) ) )\r\n";
      // The static objects take uids 100000 to 101599, clear of the signals' range.
      for (int s = 0; s < 4; ++s)
        body += " Static ( UiD ( " + std::to_string(100000 + k * 4 + s) +
                " ) FileName ( house.s ) Position ( 5 0 9 ) QDirection ( 0 0 0 1 ) )\r\n";
      write(root / "ROUTES/B/WORLD" / tile_name(x, z), body + ")\r\n");
      tiles.push_back(*core::VirtualPath::parse("ROUTES/B/WORLD/" + tile_name(x, z)));
    }
    // Mounted and indexed only after the last tile is written, so the index is built over the
    // complete route.
    vfs->mount_folder(root, core::MountOptions{});
    vfs->rebuild_index();
  }
  ~GeneratedRoute() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built at the first call and shared by later ones; its folder is removed when the program ends.
GeneratedRoute& route() {
  static GeneratedRoute r;
  return r;
}

// The signal view's load, and the same tiles read alone (the floor it is measured against), in
// turn.
void BM_load_and_tiles(benchmark::State& state) {
  const core::VirtualPath folder = *core::VirtualPath::parse("ROUTES/B");
  // Declared outside the lambda so that the count from the latest load is still there for the
  // counter after the timing.
  size_t objects = 0;
  bench::in_turn(
      state, "load_ns",
      [&] {
        const viewer::SignalView::Loaded loaded = viewer::load_signal_view(*route().vfs, folder);
        objects = loaded.signal_objects.size();
        benchmark::DoNotOptimize(objects);
      },
      "tiles_alone_ns",
      [&] {
        for (const core::VirtualPath& tile : route().tiles)
          benchmark::DoNotOptimize(formats::load_world_tile(*route().vfs, tile));
      });
  // The route holds 5000 signals, so a lower figure means that the load did not list them all.
  state.counters["signals"] = static_cast<double>(objects);
}
BENCHMARK(BM_load_and_tiles)->Unit(benchmark::kMillisecond);

void BM_Submit500Signals(benchmark::State& state) {
  auto network = bench::generated_signal_line(250);
  bench::BlockSignals signals = bench::block_signals(250);
  auto config = std::make_shared<formats::SignalConfig>(formats::parse_sigcfg(kSigcfg));
  config->signal_types[0].name = "block";
  std::vector<renderer::LoadedObject> objects;
  for (uint32_t k = 0; k < signals.placements.size(); ++k) {
    // The uid ties three things together: the placement here, the object below and the key in
    // object_index. All three must carry k + 1 for the same signal.
    signals.placements[k].uid = k + 1;
    signals.placements[k].file_name = "sig.s";
    renderer::LoadedObject o;
    o.model_path = *core::VirtualPath::parse("sig.s");
    o.kind = formats::kWorldSignal;
    o.uid = static_cast<int>(k + 1);
    // Rows of 50 objects, 20 apart both ways: k = 137 stands at x = 740, z = 40.
    o.transform = glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(k % 50) * 20.0f, 0.0f,
                                                            static_cast<float>(k / 50) * 20.0f));
    objects.push_back(o);
  }
  // The view gets an empty Vfs, so its own load has no route to read. That task is waited for and
  // dropped before loaded is filled by hand, so the two cannot touch the view at once.
  viewer::SignalView view(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/B"), {}, *network);
  view.load_task.wait();
  view.load_task = {};
  view.loaded = std::make_unique<viewer::SignalView::Loaded>();
  view.loaded->config = config;
  view.loaded->scripts = signals.scripts;
  // Built after the loop above because it takes the placements with the uids set there.
  view.system =
      std::make_unique<simulation::SignalSystem>(*network, config, signals.scripts, signals.placements);
  // Stepped once here and not in the timed loop, so each timed submit sees the signals in the same
  // state.
  view.system->step({}, 0.05);
  // The uid is read back from the system's own signals, so the index stays right even if their
  // order differs from that of the placements.
  for (uint32_t i = 0; i < view.system->signals.size(); ++i)
    view.object_index[{0, 0, view.system->signals[i].placement.uid}] = i;
  const auto no_shape = [](const core::VirtualPath&) -> const formats::ShapeModel* { return nullptr; };
  view.submit(objects, no_shape, {500, 5, -600}, 1800, {});  // fills the lens caches
  for (auto _ : state) {
    view.submit(objects, no_shape, {500, 5, -600}, 1800, {});
    benchmark::DoNotOptimize(view.lights.data());
  }
  state.counters["lamps"] = static_cast<double>(view.lights.size());
}
BENCHMARK(BM_Submit500Signals)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
