// The activity inside the route scene: made at attach by the program's maker, started once the
// trains are placed, stepped every frame over a world made for the call, and reported from in
// capture runs.

#include <cstdio>

#include "route_scene_object.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

namespace tarvelo::viewer {

namespace {

// The activity's names go to the log on one line each.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

}  // namespace

void RouteScene::attach_activity() {
  activity_.reset();
  reported_menus_.clear();
  if (activity_maker_ && setup_.activity && overlay_) activity_ = activity_maker_(setup_.activity);
}

void RouteScene::update_activity(const SceneClock& clock, const SceneInput& input) {
  if (!activity_) return;
  const ActionSet<SceneAction> actions = scene_actions(input);
  if (actions[SceneAction::activity_menu]) activity_->menu_open() = !activity_->menu_open();
  if (actions[SceneAction::activity_journal]) activity_->journal_open() = !activity_->journal_open();
  if (!trains_) return;
  SceneActivityWorld world(*trains_, signals_ ? signals_->system.get() : nullptr);
  if (!activity_->started() && trains_->activity_trains_placed() && status_.ready)
    activity_->start(clock.time_of_day, world);
  activity_->update(clock.dt, clock.time_of_day, world);
}

void RouteScene::report_activity() {
  if (!activity_ || !setup_.activity || activity_->modal_message_open() || activity_->outcome() != 0) return;
  const std::int32_t id = activity_->main_menu();
  const formats::ActivityMenu* menu = setup_.activity->find_menu_item(id);
  if (!menu || reported_menus_.count(id) != 0) return;
  for (const formats::ActivityMenuItem& item : menu->items) {
    if (!item.visible) continue;
    reported_menus_.insert(id);
    std::printf("activity: reported %s: %s\n", printable(menu->name).c_str(), printable(item.label).c_str());
    std::fflush(stdout);
    activity_->select_menu_item(id, item.id);
    return;
  }
}

}  // namespace tarvelo::viewer
