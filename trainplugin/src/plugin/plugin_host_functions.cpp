// What the simulator answers when a plug-in calls back. Indices and texts come from foreign code:
// every one is checked before use.
#include <cctype>
#include <cmath>

#include <tarvelo/formats/stock/wagon_definition.h>

#include "native_locomotive_impl.h"

namespace tarvelo::trainplugin {
namespace {

using State = NativeLocomotive::Impl;

// The cast holds only for the pointer that make_host_table() put in the table, so a plug-in must
// pass its context back unchanged.
State& state(void* context) { return *static_cast<State*>(context); }

// Changes A to Z only. Bytes of other letters stay as they are, so Cyrillic names must match in
// case.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Returns the index of the first match, so of two entries with the same name the later one cannot
// be found by name. -1 means no match or a null name.
template <typename Entry>
std::int32_t find_by_name(const std::vector<Entry>& entries, const char* name) {
  if (!name) return -1;
  const std::string wanted = ascii_lower(name);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (ascii_lower(entries[i].name) == wanted) return static_cast<std::int32_t>(i);
  return -1;
}

// Gives null for an index outside the list, including the -1 of a failed search, so callers need
// only one test.
template <typename Entry>
Entry* at(std::vector<Entry>& entries, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? &entries[index] : nullptr;
}

std::int32_t find_control(void* context, const char* name) {
  return find_by_name(state(context).controls, name);
}

// Reports the settled value: a control still travelling shows its old value until it arrives.
float get_control(void* context, std::int32_t index) {
  const PluginControl* control = at(state(context).controls, index);
  return control ? control->value : 0.0f;
}

// Sets value, target and position together, so the control jumps without travelling. update() then
// finds nothing pending and calls neither can_switch nor switched for it.
void set_control(void* context, std::int32_t index, float value) {
  // A control at NaN would never settle.
  if (PluginControl* control = at(state(context).controls, index); control && std::isfinite(value))
    control->value = control->target = value, control->position = value;
}

std::int32_t find_display(void* context, const char* name) {
  return find_by_name(state(context).displays, name);
}

void set_display(void* context, std::int32_t index, float value, std::int32_t extra) {
  if (PluginDisplay* display = at(state(context).displays, index))
    display->value = value, display->extra = extra;
}

// A negative trigger wraps round in the cast: -1 is stored as 4294967295. Triggers wait in order
// until take_values() collects them.
void push_sound_trigger(void* context, std::int32_t cab, std::int32_t trigger) {
  (cab != 0 ? state(context).cab_triggers : state(context).car_triggers)
      .push_back(static_cast<std::uint32_t>(trigger));
}

// The caller's fallback covers a null name, a wagon without an engine and an unknown parameter
// alike.
float engine_parameter(void* context, const char* name, float fallback) {
  const formats::WagonDefinition* wagon = state(context).wagon;
  if (!name || !wagon || !wagon->engine) return fallback;
  const std::string wanted = ascii_lower(name);
  for (const auto& parameter : wagon->engine->engine_parameters)
    if (ascii_lower(parameter.name) == wanted) return parameter.value;
  return fallback;
}

// The text is copied, so the plug-in may reuse its buffer after the call.
void message(void* context, std::int32_t, const char* text) {
  if (text) state(context).messages.emplace_back(text);
}

// Shares the queue with message(), which keeps the order of calls. Levels 0 and 1 go in unmarked;
// 2 and above get the prefix.
void log(void* context, std::uint32_t level, const char* text) {
  if (!text) return;
  std::string line(level >= 2 ? "error: " : "");
  line.append(text);
  state(context).messages.push_back(std::move(line));
}

}  // namespace

// The table keeps the address of the state, so the state must stay where it is. Moving the
// unique_ptr that owns it is fine, as that does not move the object.
HostTable make_host_table(State& s) {
  return HostTable{sizeof(HostTable), 0,           &s,
                   find_control,      get_control, set_control,
                   find_display,      set_display, push_sound_trigger,
                   engine_parameter,  message,     log};
}

}  // namespace tarvelo::trainplugin
