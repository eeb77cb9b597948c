// The route scene's GPU parts whose pipelines compile while the route streams: the own sky is made
// whole on the background queue, the terrain streams its tiles while its pipelines compile. The
// loading counts them, so that the scene is ready only once they are in.

#include "route_scene_object.h"

namespace tarvelo::viewer {

void RouteScene::take_gpu_parts(bool wait) {
  sky_in_making_.take(sky_, wait);
  if (terrain_unchecked_ && terrain_ && (wait || !terrain_->compiling())) {
    terrain_unchecked_ = false;
    if (!terrain_->is_ready()) terrain_.reset();
  }
}

std::uint64_t RouteScene::gpu_parts_in_making() const {
  return (sky_in_making_.pending() ? 1 : 0) + (terrain_compiling() ? 1 : 0);
}

bool RouteScene::gpu_parts_compiling() const { return sky_in_making_.in_making() || terrain_compiling(); }

bool RouteScene::terrain_compiling() const { return terrain_unchecked_ && terrain_ && terrain_->compiling(); }

}  // namespace tarvelo::viewer
