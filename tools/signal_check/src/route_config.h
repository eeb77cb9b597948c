#pragma once
// The signal configuration of a route named on the command line.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/signals/signal_config.h"

#include <optional>
#include <string>

namespace tarvelo::core {
class Vfs;
}

namespace tarvelo::tools {

struct RouteConfig {
  std::optional<core::VirtualPath> folder;  // "ROUTES/" and the name; set whenever the config loaded
  formats::SignalConfig config;
};

RouteConfig load_route_config(const core::Vfs& vfs, const std::string& route);

}  // namespace tarvelo::tools
