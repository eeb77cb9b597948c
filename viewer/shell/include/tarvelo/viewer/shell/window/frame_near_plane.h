#pragma once
// The near plane of a frame: the cab's own while the player sits in it, else the camera's.

#include "tarvelo/viewer/shell/frame/viewer_state.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {

class ViewerScene;

float frame_near_plane(const FrameSettings& live, const ViewerScene& scene, const ViewerCamera& camera);

}  // namespace tarvelo::viewer
