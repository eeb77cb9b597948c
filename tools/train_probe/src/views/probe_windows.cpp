// The probe's window requests: a frame of the interface library without a window or renderer
// (1600 x 900), whose own text log is read back line by line.
#include "views/probe_windows.h"

#include <imgui.h>

#include <functional>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"

namespace tarvelo::tools::train_probe {
namespace {

// One frame in a fresh context: `body` drawn inside an open window, its logged lines joined.
std::string logged_frame(const std::function<void()>& body) {
  ImGuiContext* context = viewer::create_headless_imgui(1600, 900);
  const std::string text = viewer::logged_window_frame("Trains", 800, 900, ImGuiWindowFlags_NoMove, body);
  ImGui::DestroyContext(context);
  std::string out;
  for (const std::string_view line : viewer::logged_lines(text)) {
    if (!out.empty()) out += " | ";
    out += line;
  }
  return out;
}

}  // namespace

std::string show(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: show cars|whole|limits|stations";
  viewer::TrainModel& v = c.view;
  if (f[1] == "cars" || f[1] == "whole") {
    v.windows.open_car_info(f[1] == "whole");
  } else if (f[1] == "limits") {
    v.windows.set_open(viewer::InfoWindow::limits, true);
  } else if (f[1] == "stations") {
    v.windows.set_open(viewer::InfoWindow::stations, true);
  } else {
    return "error usage: show cars|whole|limits|stations";
  }
  return "ok";
}

std::string panel(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: panel trains|info|overlay";
  viewer::TrainModel& v = c.view;
  std::string text;
  if (f[1] == "trains")
    text = logged_frame([&] { v.draw_trains_window(); });
  else if (f[1] == "info")
    text = logged_frame([&] { v.windows.draw_info_windows(v); });
  else if (f[1] == "overlay")
    text = logged_frame([&] { v.draw_overlay(); });
  else
    return "error usage: panel trains|info|overlay";
  return "panel " + std::string(f[1]) + (text.empty() ? std::string() : " " + text);
}

}  // namespace tarvelo::tools::train_probe
