// Triggers and the actions they start.

#include <array>
#include <utility>

#include "sound_script_reading.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats::sound {
namespace {

// Walks the enumerators from 0 up to none, so none has to stay the last one with no gaps before
// it; a name without a match gives none.
SoundVariable variable_named(std::string_view name) {
  for (uint8_t v = 0; v < uint8_t(SoundVariable::none); ++v) {
    if (sound_variable_name(SoundVariable(v)) == name) return SoundVariable(v);
  }
  return SoundVariable::none;
}

// "speed_inc_past" and the like.
bool variable_trigger_keyword(std::string_view text, SoundVariable& variable, bool& rising) {
  // A match needs the whole text, name plus suffix; without one, both outputs keep what the caller
  // had.
  for (uint8_t v = 0; v < uint8_t(SoundVariable::none); ++v) {
    const std::string name(sound_variable_name(SoundVariable(v)));
    for (bool inc : {true, false}) {
      if (text == name + (inc ? "_inc_past" : "_dec_past")) {
        variable = SoundVariable(v);
        rising = inc;
        return true;
      }
    }
  }
  return false;
}

SoundEvent event_named(std::string_view text) {
  if (text == "wagononjoint") return SoundEvent::wagon_on_joint;
  if (text == "wagononjunction") return SoundEvent::wagon_on_junction;
  if (text == "wagononanyjoint") return SoundEvent::wagon_on_any_joint;
  return SoundEvent::other;
}

bool is_play_block(const TextBlock& b) {
  return b.name == "playoneshot" || b.name == "startloop" || b.name == "startlooprelease";
}

// The File blocks of a play block: its own, or those of its first nested play block, and so on.
std::vector<const TextBlock*> file_blocks(const TextBlock& play) {
  // Goes down one play block at a time and stops at the first level that has File blocks, so files
  // from two levels are never mixed. Of several nested play blocks on a level, only the first is
  // followed.
  const TextBlock* level = &play;
  while (level) {
    std::vector<const TextBlock*> files;
    const TextBlock* nested = nullptr;
    for (const TextBlock& c : level->children) {
      if (c.name == "file")
        files.push_back(&c);
      else if (!nested && is_play_block(c))
        nested = &c;
    }
    if (!files.empty()) return files;
    level = nested;
  }
  return {};
}

void read_files(const TextBlock& play, SoundAction& action) {
  const std::vector<const TextBlock*> files = file_blocks(play);
  // The count comes from the outer play block even when the files sit in a nested one: a count of
  // 3 with two File blocks reads two, and a missing count reads none.
  const size_t n = std::min<size_t>(count_of(play), files.size());
  for (size_t i = 0; i < n; ++i) {
    const TextBlock& f = *files[i];
    // A File block without values is passed over but still uses up one of the n places.
    if (f.values.empty()) continue;
    action.files.push_back({f.values[0], integer(f, 1, -1)});
  }
}

// Control actions, tried in this order whatever the file's order.
constexpr std::array<std::pair<std::string_view, SoundActionKind>, 10> kControlActions{{
    {"setstreamvolume", SoundActionKind::set_stream_volume},
    {"disabletrigger", SoundActionKind::disable_trigger},
    {"enabletrigger", SoundActionKind::enable_trigger},
    {"disablestream", SoundActionKind::disable_stream},
    {"suspendstream", SoundActionKind::suspend_stream},
    {"enablestream", SoundActionKind::enable_stream},
    {"haltplayback", SoundActionKind::halt_playback},
    {"posttrigger", SoundActionKind::post_trigger},
    {"increasevariablevalue", SoundActionKind::increase_variable_value},
    {"setvariablevalue", SoundActionKind::set_variable_value},
}};

// Names are compared whole, so startloop does not match startlooprelease. Since at() also looks at
// descendants, a startloop block wrapping a playoneshot becomes play_one_shot, the earlier row.
constexpr std::array<std::pair<std::string_view, SoundActionKind>, 3> kPlayActions{{
    {"playoneshot", SoundActionKind::play_one_shot},
    {"startloop", SoundActionKind::start_loop},
    {"startlooprelease", SoundActionKind::start_loop_release},
}};

// Fills action from the first table row whose keyword is b itself or lies anywhere below it. On
// false, action is untouched, and Reader::actions goes on to use it.
bool read_control_action(const TextBlock& b, SoundAction& action) {
  for (const auto& [keyword, kind] : kControlActions) {
    const TextBlock* a = at(b, keyword);
    if (!a) continue;
    action.kind = kind;
    switch (kind) {
      case SoundActionKind::set_stream_volume:
        action.value = real(*a, 0, 1);
        break;
      case SoundActionKind::set_variable_value:
      case SoundActionKind::increase_variable_value:
        action.variable = variable_named(first_value(*a));
        action.value = real(*a, 1, 0);
        break;
      case SoundActionKind::halt_playback:
        break;
      default:
        // The remaining kinds take one number, the first value, or 0 when it is absent.
        action.number = count_of(*a);
        break;
    }
    return true;
  }
  return false;
}

}  // namespace

// Appends exactly one action for a block that holds no list. Control actions win over releases and
// releases over play actions, so a block mixing these kinds yields just one of them.
void Reader::actions(const TextBlock& b, std::vector<SoundAction>& out) {
  // The first call gets the trigger block itself, later ones the children of a list. The list's
  // leading count caps them: a count of 2 before three children drops the third.
  if (const TextBlock* list = at(b, "triggeractions")) {
    // Nested lists flatten into one.
    const size_t n = std::min<size_t>(count_of(*list), list->children.size());
    for (size_t i = 0; i < n; ++i) actions(list->children[i], out);
    return;
  }
  SoundAction action;
  if (read_control_action(b, action)) {
    out.push_back(std::move(action));
    return;
  }
  if (const TextBlock* fade = at(b, "fade")) {
    // Read before the kind is settled, because releases and play actions both carry a fade.
    // Negative values and NaN fail the comparison and become 0.
    const float f = real(*fade, 0, 0);
    action.fade = f > 0 ? f : 0;
  }
  if (at(b, "releaselooprelease")) {
    action.kind = SoundActionKind::release_loop_release;
  } else if (at(b, "releaseloopreleasewithjump")) {
    action.kind = SoundActionKind::release_loop_release_with_jump;
  }
  if (action.kind != SoundActionKind::none) {
    out.push_back(std::move(action));
    return;
  }
  for (const auto& [keyword, kind] : kPlayActions) {
    if (const TextBlock* play = at(b, keyword)) {
      action.kind = kind;
      read_files(*play, action);
      break;
    }
  }
  if (const TextBlock* selection = at(b, "selectionmethod")) {
    action.random_selection = first_value(*selection) == "randomselection";
  }
  // A block with no known action is still appended, with kind none, and its children's names are
  // reported.
  if (action.kind == SoundActionKind::none) {
    for (const TextBlock& c : b.children) unknown("action:" + c.name);
  }
  out.push_back(std::move(action));
}

SoundTrigger Reader::trigger(const TextBlock& t) {
  SoundTrigger trigger;
  // Stored before the kind is known, so an unrecognised trigger still carries its name; it is
  // returned without its actions being read.
  trigger.keyword = t.name;
  if (t.name == "initial_trigger") {
    trigger.kind = SoundTriggerKind::initial;
  } else if (t.name == "discrete_trigger") {
    trigger.kind = SoundTriggerKind::discrete;
    trigger.number = count_of(t);
  } else if (t.name == "variable_trigger") {
    trigger.kind = SoundTriggerKind::variable;
    const std::string keyword = first_value(t);
    // An unknown variable is reported, yet the trigger stays and its threshold and actions are
    // still read.
    if (!variable_trigger_keyword(keyword, trigger.variable, trigger.rising)) unknown("variable:" + keyword);
    trigger.threshold = real(t, 1, 0);
  } else if (t.name == "random_trigger") {
    trigger.kind = SoundTriggerKind::random;
    if (const TextBlock* delay = first_inside(t, "delay_min_max")) {
      trigger.delay_min = real(*delay, 0, 0);
      // With a single value the maximum follows the minimum: 5 alone gives 5 to 5. The volume
      // range below works the same way.
      trigger.delay_max = real(*delay, 1, trigger.delay_min);
    }
    if (const TextBlock* volume = first_inside(t, "volume_min_max")) {
      trigger.volume_min = real(*volume, 0, 0);
      trigger.volume_max = real(*volume, 1, trigger.volume_min);
    }
  } else if (t.name == "event_trigger") {
    trigger.kind = SoundTriggerKind::event;
    trigger.event = event_named(first_value(t));
    trigger.event_value = integer(t, 1, 0);
  } else {
    unknown("trigger:" + t.name);
    return trigger;
  }
  actions(t, trigger.actions);
  return trigger;
}

}  // namespace tarvelo::formats::sound
