/*
 * Answers text requests by working one tape window, which lives as long as the object and so
 * carries its state from request to request. `answer` matches the first field together with the
 * number and form of the others; a request that fits no case gives nullopt, so that the caller can
 * ask another family. Wheel, drag and double-click requests draw nothing: they gather in one
 * pending input, which the next `paper` request hands to the window before it draws a single frame
 * and reports the window's figures. Inputs must therefore be asked before the `paper` that is to
 * show them.
 */
#include "tape_requests.h"

#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvelo::tools {

namespace {

// The whole field must be a finite number: from_chars stops at the first foreign character, so
// "12a" is refused by the end check, and "inf" or "nan", which it does parse, by isfinite.
std::optional<double> number(std::string_view field) {
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The text after the request's word.
std::string rest(std::string_view line, std::string_view word) {
  // Taken from the raw line and not from the split fields, so that a path keeps its inner blanks.
  std::size_t at = line.find(word);
  at = at == std::string_view::npos ? line.size() : at + word.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::string out(line.substr(at));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// Nine significant digits are enough to tell any two float values apart; 300 prints as "300",
// without padding.
std::string g9(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string counted(const char* word, const std::vector<std::string_view>& lines) {
  std::string answer = std::string(word) + ' ' + std::to_string(lines.size());
  for (const auto l : lines) answer += '\n' + std::string(l);
  return answer;
}

}  // namespace

std::string TapeRequests::lines() const {
  return "tape lines " + std::to_string(window_.line_count()) + " notread " +
         std::to_string(window_.reader ? window_.reader->unreadable() : 0);
}

std::string TapeRequests::paper(float width, float height) {
  // The gathered input goes over once and is then cleared, so a second `paper` in a row does not
  // hand it over again.
  if (queued_) window_.injected = input_;
  input_ = {};
  queued_ = false;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("tape paper", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
  window_.draw_paper();
  ImGui::End();
  ImGui::Render();
  const viewer::PaperStats& s = window_.stats;
  const auto line = [](std::uint64_t i) {
    return i == viewer::kNoLine ? std::string("none") : std::to_string(i);
  };
  std::string answer = "paper fs " + g9(s.font_size) + " width " + g9(s.plot_width) + " scale " +
                       g9(s.scale) + " offset " + g9(s.offset) + " span " + g9(s.span) + " vmax " +
                       std::to_string(s.vmax) + " first " + line(s.first) + " last " + line(s.last) +
                       " points";
  for (const auto p : s.points) answer += ' ' + std::to_string(p);
  return answer;
}

std::optional<std::string> TapeRequests::answer(std::string_view line,
                                                const std::vector<std::string_view>& f) {
  const std::string_view word = f[0];
  viewer::TapeWindow& w = window_;
  if (word == "tapes" && f.size() >= 2) {
    viewer::list_tapes(w, rest(line, word));
    std::string answer = "tapes " + std::to_string(w.tapes.size());
    for (const auto& e : w.tapes) answer += '\n' + viewer::tape_label(w, e) + '|' + e.path.string();
    return answer;
  }
  // The comma runs the action first, so the counts in the answer are those after it.
  if (word == "tape" && f.size() >= 2) return w.open_tape(rest(line, word)), lines();
  if (word == "read" && f.size() == 1) return viewer::read_tape(w), lines();
  if (word == "summary" && f.size() == 1) return "summary " + viewer::tape_summary(w);
  if (word == "info" && f.size() == 2 && read_u64(f[1])) {
    const std::string text = viewer::logged_window_frame("tape info", 1600, 200, ImGuiWindowFlags_NoTitleBar,
                                                         [&] { w.draw_line_info(*read_u64(f[1])); });
    return counted("text", viewer::logged_lines(text));
  }
  if (word == "at" && f.size() == 2 && number(f[1])) {
    const auto at = w.line_at(*number(f[1]));
    return at ? "line " + std::to_string(*at) : std::string("line none");
  }
  if (word == "mode" && f.size() == 2 && (f[1] == "path" || f[1] == "time")) {
    const bool time = f[1] == "time";
    // A refit is asked for only on a change of mode, and not while the window follows.
    if (time != w.by_time) w.by_time = time, w.refit = !w.follow;
    return "ok";
  }
  if (word == "wheel" && f.size() == 3 && number(f[1]) && number(f[2])) {
    // Turns add up until the next `paper` but the mouse place is replaced: `wheel 1 100` and then
    // `wheel 2 300` give 3 turns at 300.
    input_.hovered = queued_ = true;
    input_.wheel += static_cast<float>(*number(f[1]));
    input_.mouse_from_left = static_cast<float>(*number(f[2]));
    return "ok";
  }
  if (word == "drag" && f.size() == 2 && number(f[1])) {
    input_.hovered = queued_ = true;
    input_.drag_dx += static_cast<float>(*number(f[1]));
    return "ok";
  }
  if (word == "dblclick" && f.size() == 1) return input_.hovered = queued_ = input_.double_click = true, "ok";
  if (word == "follow" && f.size() == 2 && (f[1] == "0" || f[1] == "1")) return w.follow = f[1] == "1", "ok";
  if (word == "whole" && f.size() == 1) return w.follow = false, w.refit = true, "ok";
  if (word == "paper" && f.size() == 3 && number(f[1]) && number(f[2]) && *number(f[1]) > 0 &&
      *number(f[2]) > 0 && *number(f[1]) <= 8192 && *number(f[2]) <= 8192)
    return paper(static_cast<float>(*number(f[1])), static_cast<float>(*number(f[2])));
  return std::nullopt;
}

}  // namespace tarvelo::tools
