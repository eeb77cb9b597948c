// The route scene's maker of the play client: the program hands it over, since the scenes cannot
// name this library.
#include "net_client_impl.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

PlayClientMaker play_client_maker() {
  return [](const SceneSetup& setup, SceneTrains& trains) -> std::unique_ptr<PlayClient> {
    TrainView* view = train_view_of(trains);
    if (!view || !setup.snapshot) return nullptr;
    view->set_network_game(true);
    return std::make_unique<NetClient>(setup.connection, *setup.snapshot, setup.leftovers, setup.console);
  };
}

}  // namespace tarvelo::viewer
