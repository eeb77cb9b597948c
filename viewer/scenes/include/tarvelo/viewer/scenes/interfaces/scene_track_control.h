#pragma once
// The track control window as the route scene holds it. The route scene holds one only with a
// track network, offline or with the dispatcher's console; the panels' subsystem implements it.

namespace tarvelo::viewer {

class SceneTrackControl {
 public:
  virtual ~SceneTrackControl() = default;
};

}  // namespace tarvelo::viewer
