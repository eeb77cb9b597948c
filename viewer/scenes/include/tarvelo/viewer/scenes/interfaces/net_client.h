#pragma once
// The viewer's side of a network game. The route scene holds one only with a track network, a
// snapshot and a connection; the play client's subsystem implements it.

namespace tarvelo::viewer {

class NetClient {
 public:
  virtual ~NetClient() = default;
};

}  // namespace tarvelo::viewer
