#include "tarvelo/viewer/shell/window/frame_near_plane.h"

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

// A setting of 0 keeps the camera's own, as anywhere else.
float frame_near_plane(const FrameSettings& live, const ViewerScene& scene, const ViewerCamera& camera) {
  return live.cab_near_plane > 0 && scene.seated_in_cab() ? live.cab_near_plane : camera.near_plane();
}

}  // namespace tarvelo::viewer
