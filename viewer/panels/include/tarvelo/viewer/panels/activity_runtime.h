#pragma once
// An activity as it runs: the state of its events, the tests of their triggers once a frame, the
// outcomes of the events that fire, and what the player sees (messages, hint, notice, menu,
// journal). It owns nothing of the world; every question and action goes through the world that
// `start` and `update` are handed. Its story goes to the log as lines "activity: ...".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/viewer/scenes/interfaces/scene_activity.h"

namespace tarvelo::viewer {

struct ActivityMessage {
  double time = 0;
  std::string title;  // empty: the window shows the activity's name
  std::string text;
  std::int32_t message_id = -1;
  std::vector<std::string> buttons{"ID_OK"};  // never empty
  bool modal = false;
  float expires = 0;  // above 0: seconds until it closes by itself with "ID_OK"
};

struct ActivityJournalEntry {
  double time = 0;
  std::string title;
  std::string text;
};

class ActivityRuntime final : public SceneActivity {
 public:
  struct RuntimeEvent {
    std::uint32_t service = 0;  // 0 for a global event
    const formats::ActivityEvent* definition = nullptr;
    bool enabled = true;
    std::int32_t activation_level = 1;
    double timer_start = 0;
    bool last_result = false;
    std::map<std::uint64_t, double> previous_values;  // by the edge test's child index
  };
  struct PendingOutcomes {
    const formats::ActivityEvent* definition = nullptr;
    std::uint32_t service = 0;
    ActivityTrainId train = 0;
    std::uint64_t next_outcome = 0;
    double suspended = 0;  // above 0 the list waits; +infinity until "activateevent"
  };

  // Most outcomes one `run_outcomes` runs, and most fired lists that wait at once.
  static constexpr std::size_t max_outcomes_per_call = 4096;
  static constexpr std::size_t max_pending = 4096;

  explicit ActivityRuntime(std::shared_ptr<const formats::Activity> activity);
  ~ActivityRuntime() override;
  ActivityRuntime(const ActivityRuntime&) = delete;
  ActivityRuntime& operator=(const ActivityRuntime&) = delete;

  bool started() const override;
  void start(double time_of_day, ActivityWorld& world) override;
  void update(float dt, double time_of_day, ActivityWorld& world) override;
  void draw_windows() override;
  bool modal_message_open() const override;
  bool& menu_open() override;
  bool& journal_open() override;
  void close_message(std::string_view button) override;
  std::int32_t main_menu() const override;
  void select_menu_item(std::int32_t menu, std::int32_t item) override;
  std::uint8_t outcome() const override;

  // Each "activity: " line, without its line break; standard output by default.
  void set_log(std::function<void(const std::string&)> log);

  const formats::Activity& activity() const;
  double clock() const;
  ActivityTrainId player_train() const;
  const std::vector<RuntimeEvent>& events() const;
  const std::vector<PendingOutcomes>& pending() const;
  const std::vector<ActivityMessage>& messages() const;
  const std::vector<ActivityJournalEntry>& journal() const;
  const std::string& hint_text() const;
  float hint_time() const;
  const std::string& notice_text() const;
  float notice_time() const;

 private:
  struct Impl;
  // The step's parts (activity_runtime.cpp).
  void fire_event(RuntimeEvent& event);
  void start_service(std::uint32_t service);
  void run_outcomes(ActivityWorld& world);
  ActivityTrainId default_train(std::uint32_t service) const;
  // Conditions (activity_conditions.cpp).
  bool check_condition(RuntimeEvent& event, ActivityWorld& world, const std::vector<TrainCoupling>& couplings,
                       bool checking);
  bool check_wagon_state(RuntimeEvent& event, const formats::TextBlock& trigger, ActivityTrainId train,
                         ActivityWorld& world, bool checking);
  // Outcomes (activity_outcomes.cpp, activity_messages.cpp); false: the list waits.
  bool run_action(PendingOutcomes& list, const formats::TextBlock& outcome, ActivityWorld& world);
  void show_message(const formats::TextBlock& outcome);
  void check_wagon_events(ActivityTrainId train, ActivityWorld& world);
  void switch_events(const PendingOutcomes& list, const formats::TextBlock& outcome);
  void end_activity(std::uint8_t outcome);
  void print(const std::string& line);
  void print_once(const std::string& key, const std::string& line);

  std::unique_ptr<Impl> impl_;
};

// The maker the program hands the route scene.
std::unique_ptr<SceneActivity> make_scene_activity(std::shared_ptr<const formats::Activity> activity);

}  // namespace tarvelo::viewer
