// The engineer's size and pace from the RTS config.ini, read once when he first comes on.
#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace tarvelo::viewer {
namespace {

void clamped(std::string_view text, std::string_view key, float low, float high, float& field) {
  if (const std::optional<float> v = config_number(text, key)) field = std::clamp(*v, low, high);
}

}  // namespace

void TrainModel::read_engineer_settings(std::string_view text) {
  clamped(text, "engineer.height", 1.2f, 2.3f, engineer.eye_height);
  clamped(text, "engineer.height1", 0.4f, 1.4f, engineer.seated_height);
  engineer.set_speeds(config_number(text, "engineer.velocity").value_or(engineer.walk_speed),
                      config_number(text, "engineer.velocity1").value_or(engineer.run_speed));
}

// The view's copy of the config text, else the first of the content's two that reads.
std::string TrainModel::engineer_config_text() const {
  if (!rts_config.empty()) return rts_config;
  if (!vfs) return {};
  for (const char* name : {"RTS/config.ini", "config.ini"}) {
    const std::optional<core::VirtualPath> path = core::VirtualPath::parse(name);
    if (!path) continue;
    if (std::optional<std::string> text = vfs->read(*path); text && !text->empty()) return *text;
  }
  return {};
}

}  // namespace tarvelo::viewer
