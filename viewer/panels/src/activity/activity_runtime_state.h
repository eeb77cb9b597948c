#pragma once
// The activity runtime's state, shared by the files of its parts.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tarvelo/viewer/panels/activity_runtime.h"

namespace tarvelo::viewer {

struct ActivityClosedMessage {
  std::int32_t message_id = -1;
  std::string button;
};

struct ActivityMenuChoice {
  std::int32_t menu = 0;
  std::int32_t item = 0;
};

struct ActivityRuntime::Impl {
  std::shared_ptr<const formats::Activity> activity;
  bool started = false;
  double clock = 0;
  std::vector<RuntimeEvent> events;
  std::vector<PendingOutcomes> pending;
  std::set<std::uint32_t> started_services;
  std::set<ActivityTrainId> tracked_trains;
  ActivityTrainId player_train = 0;
  std::int32_t main_menu = -1;
  std::vector<ActivityMenuChoice> menu_choices;
  std::vector<ActivityClosedMessage> closed_messages;
  std::uint8_t outcome = 0;
  std::vector<ActivityJournalEntry> journal;
  std::vector<ActivityMessage> messages;
  std::string hint_text;
  float hint_time = 0;
  std::string notice_text;
  float notice_time = 0;
  bool journal_open = false;
  bool menu_open = false;
  std::set<std::string> reported;
  std::function<void(const std::string&)> log;
  // Window state across frames: whether the menu was open last frame, and the journal ever shown.
  bool menu_was_open = false;

  bool takes_part(const RuntimeEvent& e) const {
    return e.enabled && e.activation_level > 0 && (e.service == 0 || started_services.count(e.service) != 0);
  }
  bool front_modal() const { return !messages.empty() && messages.front().modal; }
};

// The first trigger block of that name.
inline bool has_trigger(const formats::ActivityEvent& e, std::string_view name) {
  for (const formats::TextBlock& b : e.action)
    if (b.name == name) return true;
  return false;
}

}  // namespace tarvelo::viewer
