#pragma once
// The probe's seam filled with the simulator's play client, as the route scene's attach makes it.

#include "tarvelo/tools/net_probe.h"

namespace tarvelo::tools {

NetProbeClientMaker net_probe_play_client();

}  // namespace tarvelo::tools
