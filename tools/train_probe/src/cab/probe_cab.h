#pragma once
// The probe's cab requests: a car's cab view made and loaded, its nodes, switches and displays,
// its picking and geometry queries, the part poses over hand-made cab readings (as a DLL would
// give them), and its doors and windows. All of them ask the cab view made last.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/probe_request.h"

namespace tarvelo::dllhost {
struct ScreenOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::viewer {
struct CabReadings;
}  // namespace tarvelo::viewer

namespace tarvelo::tools::train_probe {

struct CabProbe {
  bool made = false;
  std::uint64_t unit = 0, car = 0;
  std::unique_ptr<viewer::CabReadings> record;  // null: no record
  std::vector<dllhost::ScreenOutput> screens;   // a DLL's screen contents, which the record points at
  std::vector<float> kept_switches, kept_displays;
  CabProbe();
  ~CabProbe();
  // The record, made empty when there is none.
  viewer::CabReadings& made_record();
};

std::string cab(ProbeContext& c, const Fields& f);
std::string cab_node(ProbeContext& c, const Fields& f);
std::string cab_switch(ProbeContext& c, const Fields& f);
std::string cab_display(ProbeContext& c, const Fields& f);
std::string cab_pick(ProbeContext& c, const Fields& f);
std::string cab_ray(ProbeContext& c, const Fields& f);
std::string cab_blocked(ProbeContext& c, const Fields& f);
std::string cab_floor(ProbeContext& c, const Fields& f);
std::string cab_record(ProbeContext& c, const Fields& f);
std::string cab_keep(ProbeContext& c, const Fields& f);
std::string cab_poses(ProbeContext& c, const Fields& f);
std::string cab_door(ProbeContext& c, const Fields& f);
std::string cab_open(ProbeContext& c, const Fields& f);
std::string cab_animate(ProbeContext& c, const Fields& f);
std::string cab_events(ProbeContext& c, const Fields& f);
std::string cab_excluded(ProbeContext& c, const Fields& f);
std::string cab_window(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
