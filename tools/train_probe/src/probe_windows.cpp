// The probe's window requests: a frame of the interface library without a window or renderer
// (1600 x 900), whose own text log is read back line by line.
#include "probe_windows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "tarvelo/viewer/shell/interface_setup.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools::train_probe {
namespace {

// Puts the log on one line, as an answer must be: each line loses its blanks and carriage returns
// at both ends, empty ones are dropped, and the rest are joined with " | ". A log of "Speed \n\n
// 40\n" becomes "Speed | 40".
std::string logged_lines(std::string_view log) {
  std::string out;
  while (!log.empty()) {
    // Without a further line break find gives npos, and the minimum makes the rest of the log the
    // last line.
    const std::size_t end = std::min(log.find('\n'), log.size());
    std::string_view line = log.substr(0, end);
    // Skips the line break too. On a last line without one, end + 1 lies past the end, and
    // remove_prefix must not be asked for more than there is.
    log.remove_prefix(std::min(end + 1, log.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\r')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!out.empty()) out += " | ";
    out += line;
  }
  return out;
}

// One frame: `body` drawn inside an open window, with the log on.
template <class Body>
std::string logged_frame(Body body) {
  // Each call has a context of its own, destroyed at the end, so scroll positions, open tree nodes
  // and the like do not carry over to the next panel request.
  ImGuiContext* context = viewer::create_headless_imgui(1600, 900);
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 900));
  ImGui::Begin("Trains", nullptr, ImGuiWindowFlags_NoMove);
  ImGui::LogToBuffer();
  body();
  // Copied out before LogFinish, which clears the buffer, and before the context that owns it is
  // destroyed.
  const std::string text = GImGui->LogBuffer.c_str();
  ImGui::LogFinish();
  ImGui::End();
  ImGui::Render();
  ImGui::DestroyContext(context);
  return logged_lines(text);
}

}  // namespace

// Sets the view's own flags and draws nothing; the text comes from a later panel request. The
// flags stay set, and no branch here closes a window that an earlier request opened.
std::string show(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: show cars|whole|limits|stations";
  viewer::TrainView& v = c.view;
  if (f[1] == "cars" || f[1] == "whole") {
    v.car_info_open = true;
    // Written for both words, so "cars" after "whole" goes back from the setting for the whole
    // train.
    v.all_cars_info = f[1] == "whole";
    v.car_info_first = 0;
  } else if (f[1] == "limits") {
    v.limits_window_open = true;
  } else if (f[1] == "stations") {
    v.stations_window_open = true;
  } else {
    return "error usage: show cars|whole|limits|stations";
  }
  return "ok";
}

std::string panel(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: panel trains|info|overlay";
  viewer::TrainView& v = c.view;
  std::string text;
  if (f[1] == "trains")
    text = logged_frame([&] { v.draw_trains_window(); });
  else if (f[1] == "info")
    text = logged_frame([&] { v.draw_info_windows(); });
  else if (f[1] == "overlay")
    text = logged_frame([&] { v.draw_overlay(); });
  else
    return "error usage: panel trains|info|overlay";
  // With nothing logged the answer ends after the panel's name, without a trailing blank.
  return "panel " + std::string(f[1]) + (text.empty() ? std::string() : " " + text);
}

}  // namespace tarvelo::tools::train_probe
