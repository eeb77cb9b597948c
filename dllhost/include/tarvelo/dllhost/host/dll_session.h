#pragma once
// The host's one state object: the DLLs it has loaded, the units of the consist and their trains,
// the handles that the DLLs hand back, the values of the current frame and the text that goes to
// the simulator with the next reply. One thread uses it; the request handlers fill it and the RTS
// callbacks read it through the current state.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tarvelo/dllhost/outputs.h>
#include <tarvelo/dllhost/raw_records.h>
#include <tarvelo/dllhost/requests.h>

#include "tarvelo/dllhost/host/dll_record.h"
#include "tarvelo/dllhost/host/name_cache.h"
#include "tarvelo/dllhost/host/unit_record.h"

namespace tarvelo::dllhost {

struct CallRecord;

// What requests 3, 4 and 8 answer.
struct OutputsRecord {
  std::vector<UnitOutput> units;
  ConsistValues values;
};

// The values of the last frame and of the last requests 3 and 8 that the DLL calls and the RTS
// callbacks answer with.
struct FrameValues {
  double time_of_day = 0.0;
  std::uint8_t night_flag = 0;
  std::uint8_t direction_flag = 0;  // 1 when the frame's direction byte is 0
  float world_value = 20.0f;
  std::uint8_t enter_flag = 1;
  std::int32_t enter_value = -1;
  std::int32_t code6_value = 0;
  std::int32_t tape_unit = -1;
  std::uint8_t tape_changed = 0;
  std::uint8_t tape_started = 0;
  float track_item_distance = 0;
};

class DllSession {
 public:
  // A line is appended while the pending text holds at most this many UTF-16 units.
  static constexpr std::size_t PENDING_TEXT_LIMIT = 16000;

  // Becomes the current state.
  DllSession();
  // The current state is cleared when it is this one; loaded DLLs stay loaded.
  ~DllSession();
  DllSession(const DllSession&) = delete;
  DllSession& operator=(const DllSession&) = delete;

  // The state the RTS callbacks answer from; null when there is none. Inline: every callback of
  // every DLL starts here.
  static DllSession* current() { return current_session_; }
  // The arguments of a by-name callback as the C calling convention lays them out on the stack, so
  // that the callback can take them as one and hand them on by address.
  struct ByNameAsk {
    const void* dll;
    NameAsk key;
  };
  // The by-name callbacks of the current state, its name cache a load away (inline in
  // dll_session_impl.h): the name asked next costs them no frame and no further call.
  static void* current_loco_object_by_name(const ByNameAsk& ask);
  static void* current_cab_object_by_name(const ByNameAsk& ask);

  // Texts for the simulator.
  void append_text(std::u16string_view line);
  // With TARVELO_DLLHOST_TRACE set, appends `line` the first time `key` is traced.
  void trace_once(std::u16string_view key, std::u16string_view line);
  const std::u16string& pending_text() const;
  // The whole pending text, leaving none.
  std::u16string take_text();
  // At most `units` units of it, ending before a surrogate pair that does not fit whole; the rest
  // stays pending for the next reply.
  std::u16string take_text(std::size_t units);

  // The usable record of a DLL (loaded, accepted and initialised), loading it on first use; null
  // when it failed now or before. Paths are compared ignoring case.
  DllRecord* get_or_load_dll(std::u16string_view path);
  // The last record whose path equals `path` ignoring case, usable or not.
  const DllRecord* find_dll(std::u16string_view path) const;
  // True when `record` is one of this state's DLL records (the value _InitRTSLibrary hands out).
  bool knows_dll(const void* record) const;
  const std::vector<std::unique_ptr<DllRecord>>& dlls() const;
  // Switches the DLL off and reports the fault of the thread's fault record as one line.
  void report_dll_crash(DllRecord& dll, std::u16string_view entry, std::uint32_t code);

  // The view's record of the DLL call in progress, which the client reads when the host dies or
  // hangs inside a DLL; null (without a view) names no call.
  void set_call_record(CallRecord* record);
  // Names the DLL call about to run there, and empties its entry once the call has returned.
  void begin_call(const DllRecord& dll, std::u16string_view entry);
  void end_call();

  // Layout copies handed to the DLL call now running, written back after it.
  void note_write_back(UnitRecord& unit, std::uint32_t kind);
  void write_back_adapted();
  std::size_t pending_write_backs() const;

  // The request handlers; each fills its out-record and returns false on failure.
  bool load(const LoadRequest& request, std::vector<LoadedDll>& reply);
  bool enter(const EnterRequest& request, OutputsRecord& outputs);
  bool run_frame(const FrameState& frame, OutputsRecord& outputs);
  bool can_switch(const SwitchQuery& query, std::uint8_t& answer);
  bool switch_control(const SwitchCommand& command, std::uint8_t& moved);
  // What request 7 answers about a control: zeros for a unit or control that does not exist.
  ControlRecord control_record(std::uint32_t unit, std::uint32_t control) const;
  bool set_layout(const LayoutRequest& request, OutputsRecord& outputs);
  // Rebuilds the trains' unit lists and registers every unit's handles.
  void index_units();

  const std::vector<std::unique_ptr<UnitRecord>>& units() const;
  const std::vector<std::unique_ptr<TrainRecord>>& trains() const;
  std::uint32_t train_count() const;
  std::int32_t entered_unit() const;
  std::size_t parked_units() const;
  // Kept in a deque: the SMS objects hold the addresses of its blocks.
  const std::deque<NamedBlock>& named_blocks() const;
  // True when `address` is one of the named blocks.
  bool knows_named_block(const void* address) const;
  const std::u16string& dll_directory() const;
  FrameValues& frame_values();
  const FrameValues& frame_values() const;

  // The mirrored objects of a unit: made from its settings, then bound to its DLLs on first use.
  void build_unit_objects(UnitRecord& unit);
  void build_screens(UnitRecord& unit);
  bool bind_unit(UnitRecord& unit);
  // A copy of `text` that stays where it is until the next request 2; null for an empty text
  // unless `null_when_empty` is false.
  const char16_t* pool_text(std::u16string_view text, bool null_when_empty = true);

  // The car records in, the DLLs' outputs out.
  void apply_car_states(const std::vector<CarState>& cars);
  void read_unit_output(UnitRecord& unit, UnitOutput& output);
  void read_outputs(OutputsRecord& outputs);
  void read_brake_values(OutputsRecord& outputs);

  // The DLL entry points at unit level.
  bool init_unit(UnitRecord& unit, std::uint32_t state);
  void call_aux_change_loco(UnitRecord& unit, bool lost_master, const UnitRecord* other, std::uint32_t value);
  void call_main_change_loco(UnitRecord& unit, const UnitRecord* master);
  void work_with_pass(UnitRecord& unit, std::uint32_t mark);
  void lost_master_pass(UnitRecord& unit, std::uint32_t mark);
  void check_lost_masters();
  void speed_limit_alsn_pass(const FrameState& frame);
  void run_unit(UnitRecord& unit, float step, float world);
  bool call_aux_switch(UnitRecord& unit, std::uint16_t code, bool before, std::uint32_t a, std::uint32_t b);
  void call_switched(UnitRecord& unit, std::uint32_t control, std::uint32_t previous);
  void animate_controls(float step);

  void mark_tape_unit();
  void register_track_item(const TrackItem& item);
  std::size_t track_item_count() const;
  const void* signal_unit_object(std::uint32_t id) const;

  // The bodies of the RTS callbacks.
  void* get_cab_object(const void* dll, const void* cab, std::int32_t type, std::int32_t index,
                       std::int32_t second);
  // The two by-name lookups are inline in dll_session_impl.h, so that the name asked next costs
  // the export no further call.
  void* get_cab_object_by_name(const void* dll, const void* cab, std::int32_t type, const char16_t* name,
                               std::int32_t extra);
  std::int32_t get_integer(const void* loco, std::int32_t code, std::int32_t argument);
  void* get_loco_object(const void* dll, const void* loco, std::int32_t type, std::int32_t index);
  void* get_loco_object_by_name(const void* dll, const void* loco, std::int32_t type, const char16_t* name,
                                std::int32_t extra);
  std::int32_t get_named_integer(const void* block, std::int32_t type, const char16_t* name);
  void* get_object(const void* dll, const void* owner, std::int16_t selector, std::int32_t type,
                   std::int32_t index, std::int32_t second);
  void* get_object_by_name(const void* dll, const void* owner, std::int16_t selector, std::int32_t type,
                           const char16_t* name, std::int32_t extra);
  std::int32_t get_track_items(const void* loco, std::int32_t mask, float distance, void** result,
                               std::int32_t* count);
  std::int32_t is_sms_trigger_on(const void* sms, std::uint32_t trigger);
  std::int32_t set_integer(const void* loco, std::int32_t code, std::int32_t value);
  // The DLL handle as a name-cache key and a layout choice: null unless it is one of the records.
  DllRecord* valid_dll_handle(const void* dll) const;
  // The same, answering the handle checked last without a call (inline in dll_session_impl.h).
  DllRecord* known_dll(const void* dll) const;

  NameCache& name_cache();
  bool name_check() const;

  UnitRecord* unit_of_loco(const void* address) const;
  UnitRecord* unit_of_cab(const void* address) const;
  UnitRecord* unit_of_object(const void* address) const;

 private:
  // The by-name lookups past the name asked next.
  void* loco_object_by_name_further(const void* dll, const void* loco, std::int32_t type,
                                    const char16_t* name, std::int32_t extra);
  void* cab_object_by_name_further(const void* dll, const void* cab, std::int32_t type, const char16_t* name,
                                   std::int32_t extra);

  // Without a state, any lookup past the name asked next.
  static void* current_loco_object_by_name_further(ByNameAsk ask);
  static void* current_cab_object_by_name_further(ByNameAsk ask);

  static inline DllSession* current_session_ = nullptr;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::dllhost
