// The window of a start that failed: the reason stands in it, so that a player who started the
// game from the menu reads it without a console.

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "tarvelo/viewer/shell/start/start_failure.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

// Loads and submits nothing. The live panel and the captured picture both go through draw, and the
// panel, the message list and the capture failure take their reason from the same said_.
class StartFailureScene final : public ViewerScene {
 public:
  explicit StartFailureScene(ScreenText said) : said_(std::move(said)) {}

  std::string_view display_name() const override { return "Tarvelo"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const FrameView&) override {}
  void draw_panel(ViewerCamera&) override { draw(); }
  bool capture_shows_interface() const override { return true; }
  void draw_capture_interface(ViewerCamera&) override { draw(); }
  std::vector<std::string> screen_messages() const override { return {text()}; }
  // The prefix keeps this from being empty even when said_ holds no function.
  std::string capture_failure() const override { return "start: " + text(); }

 private:
  // Builds the reason anew at each call; without a function it is an empty text.
  std::string text() const { return said_ ? said_() : std::string(); }

  void draw() const {
    // ImGui calls need a current context, so without one nothing is drawn.
    if (!ImGui::GetCurrentContext()) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Six tenths of the display, within limits: 1000 pixels give 600, 400 give 320 and 1920 give
    // 900.
    const float width = std::clamp(display.x * 0.6f, 320.0f, 900.0f);
    // The pivot of one half puts the window's centre, not its corner, on the point a little above
    // the middle.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.4f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A height of 0 lets ImGui fit the window to the text.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##start_failure", nullptr, flags)) {
      ImGui::TextUnformatted(tr("The game cannot start"));
      ImGui::Separator();
      // Wraps at the window's edge, so that a long reason or path is not cut off.
      ImGui::PushTextWrapPos(0.0f);
      // Drawn unformatted because a file name or error may contain a percent sign.
      ImGui::TextUnformatted(text().c_str());
      ImGui::Spacing();
      ImGui::TextDisabled("%s", tr("Close this window to choose again in the menu."));
      ImGui::PopTextWrapPos();
    }
    // ImGui requires End after each Begin, even when Begin returned false.
    ImGui::End();
  }

  ScreenText said_;
};

}  // namespace

std::unique_ptr<ViewerScene> make_start_failure_scene(ScreenText said) {
  return std::make_unique<StartFailureScene>(std::move(said));
}

}  // namespace tarvelo::viewer
