#pragma once
// The host's one state object: the DLLs it has loaded, the units of the consist and their trains,
// the handles that the DLLs hand back, the values of the current frame and the text that goes to
// the simulator with the next reply. One thread uses it; the request handlers fill it and the RTS
// callbacks read it through the current state.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tarvelo/dllhost/outputs.h>
#include <tarvelo/dllhost/raw_records.h>
#include <tarvelo/dllhost/requests.h>

#include "tarvelo/dllhost/host/dll_record.h"
#include "tarvelo/dllhost/host/unit_record.h"

namespace tarvelo::dllhost {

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

  // The state the RTS callbacks answer from; null when there is none.
  static DllSession* current();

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
  const std::vector<NamedBlock>& named_blocks() const;
  const std::u16string& dll_directory() const;
  FrameValues& frame_values();
  const FrameValues& frame_values() const;

  UnitRecord* unit_of_loco(const void* address) const;
  UnitRecord* unit_of_cab(const void* address) const;
  UnitRecord* unit_of_object(const void* address) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::dllhost
