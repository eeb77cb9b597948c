#pragma once
// The track control window. The route scene holds one only with a track network, offline or with
// the dispatcher's console; the panels' subsystem implements it.

namespace tarvelo::viewer {

class TrackControlPanel {
 public:
  virtual ~TrackControlPanel() = default;
};

}  // namespace tarvelo::viewer
