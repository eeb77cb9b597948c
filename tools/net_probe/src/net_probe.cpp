// The probe's start: the simulator's own start up to the window, then the world the route scene
// would build, without a GPU; then the request loop.
#include "tarvelo/tools/net_probe.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "net_probe_session.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/start/viewer_command_line.h"
#include "tarvelo/viewer/shell/start/viewer_start.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools {
namespace {

constexpr const char* kUsage =
    "usage: tarvelo-net-probe --mp-connect HOST[:PORT] [--mp-nick NICK] [--mp-console] [--root DIR] "
    "[--route ROUTE] [--mp-save-snapshot FILE] [--season S] [--weather W]\n";

// Used as the model library's factory. The result carries only the asset's path and its list of
// watched files; the renderer argument has no name because nothing here draws with it.
renderer::RenderModel model_without_gpu(const renderer::ModelRenderer&,
                                        const renderer::StreamedModelAsset& asset) {
  auto impl = std::make_shared<renderer::RenderModel::Impl>();
  impl->path = asset.path;
  impl->watched_files = asset.watched_files();
  return renderer::RenderModel(impl);
}

}  // namespace

namespace net_probe {
// Runs before the members' own destruction, so the order below holds however the members are
// declared. The network and the renderer are not reset here: they are still alive while the
// objects built on their raw pointers or references go.
Session::~Session() {
  // The client and the signal view hold on to the network and the view: they go first.
  client.reset();
  signals.reset();
  view.reset();
  models.reset();
}
}  // namespace net_probe

int run_net_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err, const NetProbeClientMaker& make_client) {
  bool connect = false;
  std::string route;
  std::vector<std::string_view> options;
  // Takes the route out of the options, since the parser gets it as an argument of its own, and
  // only notes "--mp-connect", which stays in the list for the parser. {"--mp-connect", "h",
  // "--route", "r"} leaves route "r" and options {"--mp-connect", "h"}. With several routes the
  // last one counts; a "--route" at the very end has no value and stays among the options. The
  // views point into args, which outlives the parse.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--mp-connect") connect = true;
    if (args[i] == "--route" && i + 1 < args.size()) {
      route = args[++i];
      continue;
    }
    options.push_back(args[i]);
  }
  if (!connect) {
    err << kUsage << std::flush;
    return kNetProbeUsage;
  }
  viewer::set_language(1);  // the answers are English
  // No watchers: the probe's content does not change under it.
  options.push_back("--no-hot-reload");
  viewer::ParsedCommandLine parsed = viewer::parse_viewer_command_line("--route", route, options);
  // An exit code from the parser or from the start ends the probe with that same code, before any
  // world is built.
  if (parsed.exit_code) return *parsed.exit_code;
  viewer::PreparedStart start = viewer::prepare_viewer_start(parsed);
  if (start.exit_code) return *start.exit_code;

  viewer::SceneSetup& setup = start.setup;
  net_probe::Session session;
  std::string error;
  session.network = simulation::load_track_network(*setup.vfs, setup.target, &error);
  if (!session.network) {
    std::fprintf(stderr, "%s: %s\n", setup.target.text.c_str(), error.c_str());
    return 2;
  }
  // The frame and the camera start at the route's start tile.
  const formats::RouteFile file = formats::find_route_file(*setup.vfs, setup.target);
  if (file.start) {
    session.origin.tile_x = file.start->tile_x;
    session.origin.tile_z = file.start->tile_z;
  }
  // Only the tile is copied; the metres within it keep their defaults of 0. A route without a
  // start leaves the tile as the session was made with.
  session.place.tile_x = session.origin.tile_x;
  session.place.tile_z = session.origin.tile_z;
  session.camera.flying = true;
  session.camera.fly_position = glm::vec3(0.0f);
  session.view =
      std::make_unique<viewer::TrainView>(setup.vfs, setup.target, session.origin, session.network.get());
  session.signals =
      std::make_unique<viewer::SignalView>(setup.vfs, setup.target, session.origin, *session.network);
  session.renderer = std::make_unique<renderer::ModelRenderer>();
  session.models = std::make_unique<renderer::ModelLibrary>(session.renderer.get(), setup.vfs,
                                                            std::vector<core::VirtualPath>{});
  // Set before the client is made and the first request is read, so models those ask for already
  // come from the factory.
  session.models->set_model_factory(model_without_gpu);
  // The client stays null without a maker, and also when the maker returns null.
  if (make_client) session.client = make_client(setup);
  viewer::write_status("playing");

  std::string line;
  // Each line gets exactly one answer line, an empty one included. The C streams are flushed
  // before the answer is written, so that text left in their buffers while the answer was worked
  // out does not turn up after it.
  while (std::getline(in, line)) {
    const std::string answer = net_probe::answer(session, line);
    std::fflush(stdout);
    std::fflush(stderr);
    out << answer << '\n' << std::flush;
  }
  return 0;
}

}  // namespace tarvelo::tools
