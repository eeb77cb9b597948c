// The runtime's life: its event list, the start, the step of each frame, firing and the run of
// the fired events' outcome lists.

#include <cstdio>
#include <utility>

#include "activity_runtime_state.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/shell/text/clock_text.h"

namespace tarvelo::viewer {

namespace {

// Holds the list of events, decides in each step which of them fire, and works through the
// outcomes of those that did. Firing only appends a record to the pending list; run_outcomes then
// executes the records one outcome at a time, so that a list can be suspended and taken up again.
// Closed messages and menu choices are queued and matched against triggers in a later step.
// Updates do nothing before start, and a modal message at the front or a final result holds back
// triggers and outcomes.
constexpr int max_passes = 16;

void print_to_stdout(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string train_text(ActivityTrainId id) {
  return std::to_string(service_of(id)) + " " + std::to_string(train_of(id));
}

}  // namespace

// Each runtime event points at its definition inside the activity, so the shared pointer must be
// held as long as the events are. A null activity is replaced by an empty one, which spares the
// other methods a check. Events of the activity itself get service 0, the rest the id of their
// service.
ActivityRuntime::ActivityRuntime(std::shared_ptr<const formats::Activity> activity)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.activity = activity ? std::move(activity) : std::make_shared<const formats::Activity>();
  s.log = print_to_stdout;
  const auto add = [&s](std::uint32_t service, const formats::ActivityEvent& e) {
    RuntimeEvent r;
    r.service = service;
    r.definition = &e;
    r.enabled = e.enabled;
    r.activation_level = e.activation_level;
    s.events.push_back(std::move(r));
  };
  for (const formats::ActivityEvent& e : s.activity->events) add(0, e);
  for (const formats::ActivityService& service : s.activity->services)
    for (const formats::ActivityEvent& e : service.events) add(service.id, e);
}

ActivityRuntime::~ActivityRuntime() = default;

std::unique_ptr<SceneActivity> make_scene_activity(std::shared_ptr<const formats::Activity> activity) {
  return std::make_unique<ActivityRuntime>(std::move(activity));
}

void ActivityRuntime::set_log(std::function<void(const std::string&)> log) {
  impl_->log = log ? std::move(log) : print_to_stdout;
}

void ActivityRuntime::print(const std::string& line) { impl_->log(line); }

// The key, not the line, decides what counts as a repeat; only its first insertion into the set
// prints.
void ActivityRuntime::print_once(const std::string& key, const std::string& line) {
  if (impl_->reported.insert(key).second) print(line);
}

// Service 0 and the player's own service stand for the player's train. Another service gives its
// first listed train, or number 1 if it lists none or is unknown.
ActivityTrainId ActivityRuntime::default_train(std::uint32_t service) const {
  const Impl& s = *impl_;
  if (service == 0 || service == service_of(s.player_train)) return s.player_train;
  const formats::ActivityService* found = s.activity->find_service(service);
  if (found && !found->trains.empty()) return activity_train(service, found->trains.front().id);
  return activity_train(service, 1);
}

void ActivityRuntime::start(double time_of_day, ActivityWorld& world) {
  Impl& s = *impl_;
  if (s.started) return;
  s.started = true;
  s.clock = time_of_day;
  // Timers must begin at the start time, since the events were built before the clock was known.
  for (RuntimeEvent& e : s.events) e.timer_start = time_of_day;
  if (const formats::ActivityService* p = s.activity->player_service()) {
    const auto own_first = [p] {
      return activity_train(p->id, p->trains.empty() ? 1 : p->trains.front().id);
    };
    ActivityTrainId candidate = s.player_train;
    if (s.activity->player_train)
      candidate = activity_train(s.activity->player_train->service_id, s.activity->player_train->train_id);
    else if (p->id != 0)
      candidate = own_first();
    // A player train of a different service is rejected in favour of the player service's first
    // train. With player service 3, train 3/2 is kept, but 5/1 gives way to service 3's first
    // train. A player service of 0 accepts the candidate as it is.
    s.player_train = (p->id != 0 && p->id != service_of(candidate)) ? own_first() : candidate;
    // This must come before the events are fired below, because takes_part asks whether their
    // service has started.
    s.started_services.insert(p->id);
  }
  for (RuntimeEvent& e : s.events)
    if (s.takes_part(e) && has_trigger(*e.definition, "activitystarts")) fire_event(e);
  // The copy fixes the services to visit, as start_service itself inserts into the set.
  const std::set<std::uint32_t> services = s.started_services;
  for (std::uint32_t id : services) start_service(id);
  run_outcomes(world);
  print("activity: started at " + clock_text(s.clock) + ", the player's train " + train_text(s.player_train) +
        ", " + std::to_string(s.events.size()) + " events");
}

// Marks the service as started and fires its "onstart" events. It serves the start, traffic that
// sets off later and a train that is given a new service.
void ActivityRuntime::start_service(std::uint32_t service) {
  Impl& s = *impl_;
  s.started_services.insert(service);
  for (RuntimeEvent& e : s.events)
    if (e.service == service && e.enabled && e.activation_level > 0 && has_trigger(*e.definition, "onstart"))
      fire_event(e);
}

void ActivityRuntime::fire_event(RuntimeEvent& event) {
  Impl& s = *impl_;
  const std::string name = std::to_string(event.service) + "/" + std::to_string(event.definition->id);
  print("activity: event " + name + " at " + clock_text(s.clock));
  // An event that is not permanent is used up by firing and needs an enableevent outcome to take
  // part again.
  if (!event.definition->permanent) event.enabled = false;
  // Events that keep firing each other must not grow the list without bound.
  if (s.pending.size() >= max_pending) {
    print_once("too many pending outcomes", "activity: event " + name + ": too many pending outcomes");
    return;
  }
  s.pending.push_back({event.definition, event.service, default_train(event.service), 0, 0.0});
}

void ActivityRuntime::run_outcomes(ActivityWorld& world) {
  Impl& s = *impl_;
  std::size_t runs = 0;
  // A list can wake a suspended one that stands before it and was already passed over, so another
  // pass is needed to reach it. The loop ends once a pass runs nothing.
  for (int pass = 0; pass < max_passes; ++pass) {
    bool ran = false;
    // Records appended during the pass are reached in it; the run count bounds the pass.
    for (std::size_t i = 0; i < s.pending.size();) {
      // The state is tested before each single outcome, so a modal message that one outcome opens
      // already stops the next.
      if (s.pending[i].suspended > 0 || s.front_modal() || s.outcome != 0) {
        ++i;
        continue;
      }
      if (s.pending[i].next_outcome >= s.pending[i].definition->outcome.size()) {
        // The next record moves into this index, so it is not advanced.
        s.pending.erase(s.pending.begin() + std::ptrdiff_t(i));
        continue;
      }
      // Whatever is left stays in the pending list and continues on the next call.
      if (runs >= max_outcomes_per_call) return;
      ++runs;
      ran = true;
      // A copy: the outcome may append to the list and so move it.
      PendingOutcomes list = s.pending[i];
      // The position moves on before the outcome runs, so a list resumed after a suspension begins
      // with the outcome that follows it.
      const formats::TextBlock& block = list.definition->outcome[list.next_outcome++];
      const bool go_on = run_action(list, block, world);
      s.pending[i] = list;
      if (!go_on) ++i;
    }
    if (!ran) return;
  }
}

void ActivityRuntime::update(float dt, double time_of_day, ActivityWorld& world) {
  Impl& s = *impl_;
  if (!s.started) return;
  s.clock = time_of_day;
  s.hint_time = std::max(0.0f, s.hint_time - dt);
  s.notice_time = std::max(0.0f, s.notice_time - dt);
  // Only the front message ages; those behind it keep their full time until they move up. This has
  // to happen before the modal check below, or a modal message with a time limit would never close
  // by itself.
  if (!s.messages.empty() && s.messages.front().expires > 0) {
    s.messages.front().expires -= dt;
    if (s.messages.front().expires <= 0) close_message("ID_OK");
  }
  if (s.front_modal() || s.outcome != 0) return;

  // Traffic is started ahead of the trigger checks, so events of a service that has just started
  // take part in this same step.
  for (ActivityTrainId train : world.take_started_traffic()) {
    print("activity: traffic train " + train_text(train) + " started at " + clock_text(s.clock));
    start_service(service_of(train));
  }
  for (PendingOutcomes& p : s.pending) p.suspended -= dt;

  // The exchange empties the queue while its old content is handled, so each closing is matched in
  // one step only.
  for (const ActivityClosedMessage& closed : std::exchange(s.closed_messages, {})) {
    const std::string button = formats::lower_copy(closed.button);
    for (RuntimeEvent& e : s.events) {
      if (!s.takes_part(e)) continue;
      for (const formats::TextBlock& b : e.definition->action) {
        if (b.name != "onclosemessagebox") continue;
        const std::string wanted = formats::lower_copy(b.child_text("buttonid"));
        // The fallback -2 differs from the -1 used for messages, so a trigger without an id does
        // not match a message without one. An empty button id accepts each button.
        if (block_integer(b.find_child("msgid"), 0, -2) == closed.message_id &&
            (wanted.empty() || wanted == button)) {
          fire_event(e);
          // One closing fires an event once, even if several of its triggers match.
          break;
        }
      }
    }
  }
  for (const ActivityMenuChoice& choice : std::exchange(s.menu_choices, {})) {
    for (RuntimeEvent& e : s.events) {
      if (!s.takes_part(e)) continue;
      for (const formats::TextBlock& b : e.definition->action) {
        if (b.name == "onmenuselect" && block_integer(b.find_child("menuid"), 0, -1) == choice.menu &&
            block_integer(b.find_child("menuitemid"), 0, -1) == choice.item) {
          fire_event(e);
          break;
        }
      }
    }
  }

  const std::vector<TrainCoupling> couplings = world.take_train_events();
  for (RuntimeEvent& e : s.events) {
    if (!s.takes_part(e)) continue;
    const bool result = check_condition(e, world, couplings, false);
    // A permanent event fires when its condition turns true, not while it stays true: the results
    // false, true, true, false, true fire it in the second and fifth step. Other events need no
    // such edge, as firing disables them.
    if (result && (!e.definition->permanent || !e.last_result)) fire_event(e);
    e.last_result = result;
  }
  run_outcomes(world);
}

// Takes the front message off and queues its id and button. Triggers see them in the next update
// that is not held up, since no event is fired here.
void ActivityRuntime::close_message(std::string_view button) {
  Impl& s = *impl_;
  if (s.messages.empty()) return;
  s.closed_messages.push_back({s.messages.front().message_id, std::string(button)});
  s.messages.erase(s.messages.begin());
}

void ActivityRuntime::select_menu_item(std::int32_t menu, std::int32_t item) {
  impl_->menu_choices.push_back({menu, item});
  impl_->menu_open = false;
}

bool ActivityRuntime::started() const { return impl_->started; }
bool ActivityRuntime::modal_message_open() const { return impl_->front_modal(); }
bool& ActivityRuntime::menu_open() { return impl_->menu_open; }
bool& ActivityRuntime::journal_open() { return impl_->journal_open; }
std::int32_t ActivityRuntime::main_menu() const { return impl_->main_menu; }
std::uint8_t ActivityRuntime::outcome() const { return impl_->outcome; }
const formats::Activity& ActivityRuntime::activity() const { return *impl_->activity; }
double ActivityRuntime::clock() const { return impl_->clock; }
ActivityTrainId ActivityRuntime::player_train() const { return impl_->player_train; }
const std::vector<ActivityRuntime::RuntimeEvent>& ActivityRuntime::events() const { return impl_->events; }
const std::vector<ActivityRuntime::PendingOutcomes>& ActivityRuntime::pending() const {
  return impl_->pending;
}
const std::vector<ActivityMessage>& ActivityRuntime::messages() const { return impl_->messages; }
const std::vector<ActivityJournalEntry>& ActivityRuntime::journal() const { return impl_->journal; }
const std::string& ActivityRuntime::hint_text() const { return impl_->hint_text; }
float ActivityRuntime::hint_time() const { return impl_->hint_time; }
const std::string& ActivityRuntime::notice_text() const { return impl_->notice_text; }
float ActivityRuntime::notice_time() const { return impl_->notice_time; }

}  // namespace tarvelo::viewer
