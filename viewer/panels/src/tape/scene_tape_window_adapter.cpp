/*
 * Puts the tape window behind the scene's interface: the adapter owns one TapeWindow, forwards
 * drawing to it and exposes its open flag by reference, so the caller's changes act directly on
 * the window.
 */
#include "tarvelo/viewer/panels/tape/scene_tape_window_adapter.h"

#include "tarvelo/viewer/panels/tape/tape_window.h"

namespace tarvelo::viewer {

namespace {

class SceneTapeWindowAdapter final : public SceneTapeWindow {
 public:
  bool& open() override { return window_.open; }
  void draw(const std::filesystem::path& rolling, const std::filesystem::path& root) override {
    window_.draw(rolling, root);
  }
  std::string summary() const override { return tape_summary(window_); }

 private:
  TapeWindow window_;
};

}  // namespace

std::unique_ptr<SceneTapeWindow> make_scene_tape_window() {
  return std::make_unique<SceneTapeWindowAdapter>();
}

}  // namespace tarvelo::viewer
