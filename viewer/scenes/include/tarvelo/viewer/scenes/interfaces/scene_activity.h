#pragma once
// An activity's events, messages and journal as the route scene drives them. The scene holds one
// only with a track network and an activity, made by the maker the program hands it; the panels
// implement it, so the scenes never see the runtime itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "tarvelo/viewer/scenes/interfaces/activity_world.h"

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

class SceneActivity {
 public:
  virtual ~SceneActivity() = default;
  virtual bool started() const = 0;
  // Once, when its trains are placed and the scene is ready; the world lives for the call only.
  virtual void start(double time_of_day, ActivityWorld& world) = 0;
  virtual void update(float dt, double time_of_day, ActivityWorld& world) = 0;
  // Inside the interface frame, started or not.
  virtual void draw_windows() = 0;
  // The time of day stands while this holds.
  virtual bool modal_message_open() const = 0;
  virtual bool& menu_open() = 0;
  virtual bool& journal_open() = 0;
  // Closes the front message with the button ("ID_OK", ...); nothing with none.
  virtual void close_message(std::string_view button) = 0;
  // The activity menu reports are made from; -1 none.
  virtual std::int32_t main_menu() const = 0;
  virtual void select_menu_item(std::int32_t menu, std::int32_t item) = 0;
  // 0 running, 1 completed, 2 failed.
  virtual std::uint8_t outcome() const = 0;
};

using SceneActivityMaker =
    std::function<std::unique_ptr<SceneActivity>(std::shared_ptr<const formats::Activity>)>;

}  // namespace tarvelo::viewer
