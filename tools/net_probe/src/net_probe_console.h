#pragma once
// The dispatcher's requests of the probe: the route scene's track control actions over the play
// client, spoken in network ids.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/tools/net_probe.h"
#include "tarvelo/viewer/panels/track_control_actions.h"

namespace tarvelo::viewer {
class NetClient;
}  // namespace tarvelo::viewer

namespace tarvelo::tools {

class NetProbeConsole {
 public:
  // The answer to "console", "throw", "signal", "place", "remove", "route", "cancel" and
  // "routeleft"; nothing for any other request.
  std::optional<std::string> answer(viewer::NetClient& client, const std::vector<std::string_view>& fields,
                                    NetProbeWorld& world);

 private:
  // Made on first use, as the scene installs them once its trains exist.
  std::optional<viewer::TrackControlActions> actions_;
};

}  // namespace tarvelo::tools
