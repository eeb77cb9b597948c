/*
 * Builds signal objects and their heads from the world placements and answers queries about them.
 * The constructor joins the placed units, the track items they name and the types and scripts that
 * go with those items. A head's index in heads is its key everywhere else, in the per-node lists,
 * the per-head flags and the overrides, so that order must not change afterwards. force_state only
 * records an override and marks the head; run_signal_script applies it.
 */
#include "signal_system_impl.h"

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <string>

namespace tarvelo::simulation {

namespace {

// The shape's file name as the world tile gave it: the last component after "/" or "\".
std::string shape_file_name(const formats::WorldObjectPlacement& placement) {
  // Cut by hand so that a backslash ends a folder on any platform: "a\b.s" gives "b.s".
  const std::string text = placement.file_name.string();
  const size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Number plates set bit 4, gradient plates bit 5 and user n bit n + 5, from user 1 at bit 6 to
// user 26 at bit 31; sig_feature reads them by the same rule.
uint32_t shape_features(const formats::SignalShape& shape, uint32_t shown) {
  uint32_t features = 0;
  for (const formats::SignalSubObject& sub : shape.sub_objects) {
    // shown holds one bit per sub-object index; the range check also keeps the shift defined.
    if (sub.index < 0 || sub.index >= 32 || !(shown & (1u << sub.index))) continue;
    switch (sub.kind) {
      case formats::SignalSubObjectKind::NUMBER_PLATE:
        features |= 1u << 4;
        break;
      case formats::SignalSubObjectKind::GRADIENT_PLATE:
        features |= 1u << 5;
        break;
      case formats::SignalSubObjectKind::USER:
        // USER0 and below name no feature; they would land on the plates' bits or shift negatively.
        if (sub.user_number >= 1 && sub.user_number + 5 < 32) features |= 1u << (sub.user_number + 5);
        break;
      default:
        break;
    }
  }
  return features;
}

}  // namespace

// A state of 4.7 gives 4, -3 gives 0 and 12 gives 9.
int SignalHead::aspect_index() const {
  const int64_t v = formats::saturate_to_i64(state);
  return v < 0 ? 0 : (v > 9 ? 9 : static_cast<int>(v));
}

// Works in two steps: the aspect's entry holds a position in draw_states, and the result is the
// index stored there. If that position is out of range, the speed is still returned and the draw
// state keeps its default.
AspectDrawState aspect_draw_state(const formats::SignalType& type, int32_t aspect) {
  for (const formats::SignalTypeAspect& a : type.aspects) {
    if (static_cast<int32_t>(a.aspect) != aspect) continue;
    AspectDrawState r;
    r.speed = a.speed;
    if (a.draw_state >= 0 && static_cast<size_t>(a.draw_state) < type.draw_states.size())
      r.draw_state = type.draw_states[static_cast<size_t>(a.draw_state)].index;
    return r;
  }
  return {};
}

SignalSystem::SignalSystem(const TrackNetwork& network,
                           std::shared_ptr<const formats::SignalConfig> config_in,
                           std::shared_ptr<const formats::SignalScriptFile> scripts_in,
                           std::vector<formats::WorldObjectPlacement> placements)
    : impl(std::make_unique<Impl>()), config(std::move(config_in)), scripts(std::move(scripts_in)) {
  // Only the address is kept, so the network must outlive this object.
  impl->network = &network;
  impl->node_heads.resize(network.node_count());
  impl->junctions_seen.resize(network.node_count());

  std::map<uint32_t, std::pair<uint32_t, double>> item_places;
  for (uint32_t n = 1; n < network.node_count(); ++n) {
    const NetworkNode* node = network.node(n);
    if (!node) continue;
    // try_emplace keeps the first place found, so an item listed by several nodes belongs to the
    // lowest node number.
    for (const NodeItem& item : node->items) item_places.try_emplace(item.id, n, item.distance);
  }

  const auto& items = network.database().items;
  for (formats::WorldObjectPlacement& placement : placements) {
    if (placement.kind != formats::kWorldSignal) continue;
    // Taken before the push at the end of the loop, so it equals the signal's final index.
    const auto object = static_cast<uint32_t>(signals.size());
    uint32_t features = 0;
    if (config) {
      if (const formats::SignalShape* shape = config->find_signal_shape(shape_file_name(placement)))
        features = shape_features(*shape, placement.signal_sub_objects);
    }
    SignalObject signal;
    for (const formats::WorldSignalUnit& unit : placement.signal_units) {
      SignalHead head;
      head.signal = object;
      head.unit = unit.index;
      head.track_item = unit.track_item;
      head.features = features;
      // A unit whose item is out of range or no signal still gets a head, only without type,
      // script or place.
      if (unit.track_item < items.size() && items[unit.track_item].kind == formats::TrackItemKind::Signal) {
        const formats::TrackItem& item = items[unit.track_item];
        head.type = config ? config->find_signal_type(item.name) : nullptr;
        if (head.type && scripts) head.script = scripts->find_script(head.type->name);
        head.forward = item.signal_direction == 0;
        for (const formats::TrackSignalDir& dir : item.signal_dirs)
          head.junction_links.push_back({dir.junction_node, dir.branch});
        if (const auto place = item_places.find(unit.track_item); place != item_places.end()) {
          head.located = true;
          head.node = place->second.first;
          head.offset = place->second.second;
        }
      }
      if (!head.type)
        messages.push_back("signal head on item " + std::to_string(unit.track_item) + ": unknown type");
      signal.heads.push_back(static_cast<uint32_t>(heads.size()));
      heads.push_back(std::move(head));
    }
    // Moved only now, because the file name and the units were read from it above.
    signal.placement = std::move(placement);
    signals.push_back(std::move(signal));
  }

  for (uint32_t i = 0; i < heads.size(); ++i) {
    const SignalHead& head = heads[i];
    if (head.located && head.node < impl->node_heads.size()) impl->node_heads[head.node].push_back(i);
    if (!head.script) ++heads_without_script;
    if (head.type && head.type->flash_on > 0) impl->flashing.push_back(i);
    if (!head.located) ++heads_off_network;
  }
  // The stable sort keeps heads at the same offset in index order.
  for (auto& list : impl->node_heads)
    std::stable_sort(list.begin(), list.end(),
                     [this](uint32_t a, uint32_t b) { return heads[a].offset < heads[b].offset; });

  head_count = heads.size();
  impl->walked_nodes.resize(heads.size());
  impl->walked_junctions.resize(heads.size());
  impl->dirty.assign(heads.size(), 1);
  impl->chained.assign(heads.size(), 0);
  impl->chained_before.assign(heads.size(), 0);
  impl->calls_this_sig.assign(heads.size(), 0);
  impl->reads_old_values.assign(heads.size(), 0);
  for (uint32_t i = 0; i < heads.size(); ++i) {
    const formats::SignalScript* script = heads[i].script;
    if (!script) continue;
    const auto& called = script->called_functions;
    // Calls 11 and 12 are the ones that read other heads of the same group.
    impl->calls_this_sig[i] = std::find_if(called.begin(), called.end(),
                                           [](uint8_t id) { return id == 11 || id == 12; }) != called.end();
    // Heads with the same script share one store, so a second head finds it there and adds
    // nothing.
    impl->script_variables.try_emplace(script, script->variables.size(), 0.0f);
  }
}

// Defined here, where Impl is complete, as deleting it through the unique_ptr requires.
SignalSystem::~SignalSystem() = default;

// Hands over the list and leaves it empty, so an entry is delivered once.
std::vector<PassedSignal> SignalSystem::take_pending() { return std::exchange(impl->pending, {}); }

void SignalSystem::set_first_callback(std::function<std::optional<double>(const Train&)> callback) {
  impl->limit_callback = std::move(callback);
}

void SignalSystem::set_second_callback(std::function<bool(const Train&)> callback) {
  impl->look_back_callback = std::move(callback);
}

NextSignal SignalSystem::train_state(const Train& train) const {
  const auto it = impl->train_signals.find(train.id());
  return it == impl->train_signals.end() ? NextSignal{} : it->second.next;
}

// front names an end of the train, while the stored lists go by the leading end: asking for the
// rear of a train whose rear leads also gives the list ahead.
std::vector<SignalSummary> SignalSystem::train_signals(const Train& train, bool front) const {
  std::vector<SignalSummary> out;
  const auto it = impl->train_signals.find(train.id());
  if (it == impl->train_signals.end()) return out;
  const auto& groups = front == it->second.leading_is_front ? it->second.ahead : it->second.behind;
  for (const SignalGroup& group : groups) {
    SignalSummary s;
    s.signal = group.signal;
    s.distance = group.distance;
    s.speed = group.speed;
    for (const uint32_t h : group.heads) {
      const SignalHead& head = heads[h];
      if (!head.type) continue;
      uint32_t* field = nullptr;
      switch (head.type->fn_type) {
        case formats::SignalFnType::NORMAL:
          // The bit is set even at state 0, which tells a head at 0 from no head of that kind.
          // Several heads of one kind give the highest state, 3 and 5 giving 5, and negative
          // states count as 0.
          field = &s.normal, s.functions |= 1;
          break;
        case formats::SignalFnType::DISTANCE:
          field = &s.distant, s.functions |= 2;
          break;
        case formats::SignalFnType::SHUNTING:
          field = &s.shunting, s.functions |= 4;
          break;
        case formats::SignalFnType::INFO:
          field = &s.info, s.functions |= 8;
          break;
        default:
          break;
      }
      if (field)
        *field = std::max(*field,
                          static_cast<uint32_t>(std::max<int64_t>(0, formats::saturate_to_i32(head.state))));
    }
    out.push_back(s);
  }
  return out;
}

// Asks as script call 1 does, but without its exception for mode 1.
int32_t SignalSystem::block_state(uint32_t head, int32_t function) const {
  if (head >= heads.size()) return 0;
  return block_state_ahead(impl->walk(heads), heads[head], function, false);
}

int32_t SignalSystem::route_set(uint32_t head, int32_t function) const {
  if (head >= heads.size()) return 0;
  return static_cast<int32_t>(route_set_ahead(impl->walk(heads), heads[head], function));
}

// Replaces an earlier override as a whole, so fields not set in the new one are no longer forced.
void SignalSystem::force_state(uint32_t head, const SignalOverride& forced) {
  if (head >= heads.size()) return;
  impl->overrides[head] = forced;
  impl->dirty[head] = 1;
}

// The result points into the override map, so it must not be kept past release_signal.
const SignalOverride* SignalSystem::forced_state(uint32_t head) const {
  const auto it = impl->overrides.find(head);
  return it == impl->overrides.end() ? nullptr : &it->second;
}

bool SignalSystem::release_signal(uint32_t head) {
  if (head >= heads.size() || impl->overrides.erase(head) == 0) return false;
  // A forced mode was written into the head itself. Without this reset a head forced to mode 2
  // would stay there, as apply_chain_mode keeps 2 and run_signal_script then skips the script.
  heads[head].mode = 0;
  impl->dirty[head] = 1;
  return true;
}

// True for a head whose script uses a variable's earlier value or reads its neighbours in the
// group; its result can change although nothing ahead of it does.
bool SignalSystem::runs_every_step(uint32_t head) const {
  return head < heads.size() && (impl->reads_old_values[head] || impl->calls_this_sig[head]);
}

// The values belong to the script, so two heads with the same script list the same ones.
std::vector<std::pair<std::string, float>> SignalSystem::script_variables(uint32_t head) const {
  std::vector<std::pair<std::string, float>> out;
  if (head >= heads.size() || !heads[head].script) return out;
  const formats::SignalScript* script = heads[head].script;
  const auto store = impl->script_variables.find(script);
  for (size_t v = 0; v < script->variables.size(); ++v) {
    const float value =
        store != impl->script_variables.end() && v < store->second.size() ? store->second[v] : 0.0f;
    out.emplace_back(script->variables[v], value);
  }
  return out;
}

void SignalSystem::set_train_choice(uint64_t train, const TrainSignalChoice& choice) {
  impl->train_choices[train] = choice;
}

TrainSignalChoice SignalSystem::train_choice(uint64_t train) const {
  const auto it = impl->train_choices.find(train);
  return it == impl->train_choices.end() ? TrainSignalChoice{} : it->second;
}

}  // namespace tarvelo::simulation
