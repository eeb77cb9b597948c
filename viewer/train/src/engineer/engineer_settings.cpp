// The engineer's size and pace from the RTS config.ini, read once when he first comes on.
#include "core/train_model.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace tarvelo::viewer {

void TrainModel::read_engineer_settings(std::string_view text) {
  engineer.set_heights(config_number(text, "engineer.height"), config_number(text, "engineer.height1"));
  engineer.set_speeds(config_number(text, "engineer.velocity").value_or(engineer.state().walk_speed),
                      config_number(text, "engineer.velocity1").value_or(engineer.state().run_speed));
}

// The view's copy of the config text, else the first of the content's two that reads.
std::string TrainModel::engineer_config_text() const {
  if (!settings.rts_config().empty()) return settings.rts_config();
  if (!route.vfs()) return {};
  for (const char* name : {"RTS/config.ini", "config.ini"}) {
    const std::optional<core::VirtualPath> path = core::VirtualPath::parse(name);
    if (!path) continue;
    if (std::optional<std::string> text = route.vfs()->read(*path); text && !text->empty()) return *text;
  }
  return {};
}

}  // namespace tarvelo::viewer
