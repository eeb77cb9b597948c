#pragma once
// The speed-recorder tape window as the route scene holds it, made by the maker the program hands
// it; the panels' subsystem implements it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarvelo::viewer {

class SceneTapeWindow {
 public:
  virtual ~SceneTapeWindow() = default;
  virtual bool& open() = 0;
  // Every frame, also while closed: the tape being recorded (empty when none) and the root.
  virtual void draw(const std::filesystem::path& rolling, const std::filesystem::path& root) = 0;
  // One line on the open tape for the scene's report.
  virtual std::string summary() const = 0;
};

using SceneTapeWindowMaker = std::function<std::unique_ptr<SceneTapeWindow>()>;

}  // namespace tarvelo::viewer
