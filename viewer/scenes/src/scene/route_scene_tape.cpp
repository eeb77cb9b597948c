// The tape window inside the route scene: its checkbox in the panel, Ctrl+F9 (in the track
// control's update), and one draw a frame with the train view's rolling tape and the root.

#include <imgui.h>

#include "route_scene_object.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

void RouteScene::draw_tape_window(bool checkbox) {
  if (!tape_window_) return;
  if (checkbox) ImGui::Checkbox(tr("Speed recorder tape (Ctrl+F9)"), &tape_window_->open());
  tape_window_->draw(trains_ ? trains_->rolling_tape() : std::filesystem::path(), setup_.content_root);
}

}  // namespace tarvelo::viewer
