// The electric load our trains drew, as the electrification logged it since the last frame.
#include "net_client_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void NetClient::send_substation_loads(TrainView& view) {
  Impl& s = *impl_;
  if (!view.electrification()) return;
  // Taken every frame: while paused or without a server the loads are dropped, not sent late.
  const std::vector<simulation::PowerLogEntry> loads = std::exchange(view.electrification()->power_log, {});
  if (!s.connected() || s.paused) return;
  for (const simulation::PowerLogEntry& load : loads)
    s.send(net::tag::kSubstationLoad,
           net::encode_substation_load(load.substation, static_cast<std::uint16_t>(load.phase),
                                       static_cast<float>(load.energy), static_cast<float>(load.seconds)));
}

}  // namespace tarvelo::viewer
