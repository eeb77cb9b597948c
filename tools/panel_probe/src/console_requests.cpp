/*
 * Turns request lines into changes of an echoing client's state and into frames of the
 * dispatcher's console, and also answers for consist files and the file chooser. answer() matches
 * the word and its fields and hands the longer jobs to private methods. State requests draw
 * nothing, and queued typing and clicks wait in inputs_ until a console request draws a frame. A
 * line that matches no form here gives nullopt, so the caller can try elsewhere. The caller must
 * pass at least one field, and an ImGui context must be current before a frame or the chooser is
 * drawn.
 */
#include "console_requests.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/panels/console/consist_file.h"
#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"
#include "tarvelo/viewer/panels/utf8_path_text.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvelo::tools {
namespace {

// Refuses a value over 32 bits instead of wrapping it: 4294967296 gives nullopt, where the bare
// cast would give 0.
std::optional<std::uint32_t> u32(std::string_view field) {
  const auto value = read_u64(field);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The whole field must be one number, so "1.5x" is refused. from_chars also reads "inf" and "nan",
// which the finite check turns away.
std::optional<float> f32(std::string_view field) {
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return static_cast<float>(value);
}

std::string input_id(std::string_view field) {
  while (!field.empty() && field.front() == '#') field.remove_prefix(1);
  return std::string(field);
}

// The count comes first so that a reader knows how many lines belong to this block: two entries a
// and b under "text" give "text 2", "a", "b".
template <class List>
std::string counted(const char* word, const List& lines) {
  std::string answer = std::string(word) + ' ' + std::to_string(lines.size());
  for (const auto& l : lines) answer += '\n' + one_line(l);
  return answer;
}

std::string f3(double value) {
  char text[48];
  // The largest float takes 44 characters here (sign, 39 digits, point, 3 decimals), so 48 bytes
  // hold it; snprintf would cut a longer text, not overrun.
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

// The client starts without a state; the first request that sets one creates it, so a console
// frame before that is drawn with none.
net::ConsoleState& ConsoleRequests::state() {
  if (!client_.state) client_.state.emplace();
  return *client_.state;
}

std::string ConsoleRequests::console_frame() {
  ImGui::NewFrame();
  // Tall enough that no section is clipped away from the logged texts.
  if (drawn_) ImGui::SetWindowSize("###console_panel", ImVec2(1200, 3000));
  const std::string text = viewer::logged_text([&] { console_.draw(client_, trains_, nullptr, *vfs_); });
  ImGui::Render();
  drawn_ = true;
  std::string answer = counted("text", viewer::logged_lines(text));
  // What was sent is cleared once reported, so each answer lists only what is new since the last
  // frame, while the log is left in place and listed again.
  answer += '\n' + counted("sent", client_.sent);
  client_.sent.clear();
  answer += '\n' + counted("log", client_.log);
  return answer;
}

std::string ConsoleRequests::consist(const std::string& name) const {
  std::string error;
  const std::optional<net::ConsolePlace> place = viewer::load_consist_file(*vfs_, name, &error);
  if (!place) return "error " + one_line(error);
  std::string answer = "consist " + core::utf16_to_utf8(place->consist) + ' ' + f3(place->max_speed) + ' ' +
                       std::to_string(place->cars.size());
  // One car is FOLDER/FILE/ENGINE/FLIPPED/COLD/BRAKE; an engine that is flipped, not cold and
  // braked to 25 ends in /1/1/0/25.000.
  for (const net::ConsolePlaceCar& car : place->cars)
    answer += ' ' + core::utf16_to_utf8(car.folder) + '/' + core::utf16_to_utf8(car.file) + '/' +
              (car.engine ? '1' : '0') + '/' + (car.flipped ? '1' : '0') + '/' + (car.cold ? '1' : '0') +
              '/' + f3(car.hand_brake_percent);
  return answer;
}

// The chooser on DIR with NAME typed and Open pressed; cancelled when that is not taken.
std::string ConsoleRequests::open(const std::vector<std::string_view>& f) {
  // The error_code overloads keep a failing current_path from throwing; it then yields an empty
  // path, which is compared like any other.
  std::error_code ec;
  const std::filesystem::path before = std::filesystem::current_path(ec);
  viewer::FileDialogState dialog;
  viewer::QueuedInputs inputs;
  dialog.inputs = &inputs;
  const viewer::FileDialogRequest request{viewer::utf8_to_path_text(f[1]),
                                          "Files (" + std::string(f[2]) + ")", std::string(f[2]), false};
  const auto frame = [&] {
    ImGui::NewFrame();
    const viewer::FileDialogAnswer answer = viewer::open_file_dialog(dialog, request);
    ImGui::Render();
    return answer;
  };
  // One frame runs before any input is queued; the typed path and the press on Open then reach the
  // second frame together.
  frame();
  inputs.typed.emplace_back("path", std::string(f[3]));
  inputs.clicks.push_back("Open");
  viewer::FileDialogAnswer answer = frame();
  if (!answer.done) {
    inputs.clicks.push_back("Cancel");
    answer = frame();
  }
  const bool same = std::filesystem::current_path(ec) == before;
  return "file " + (answer.path ? answer.path->string() : std::string("none")) + " cwd " +
         (same ? "same" : "changed");
}

std::optional<std::string> ConsoleRequests::answer(std::string_view line,
                                                   const std::vector<std::string_view>& f) {
  const std::string_view word = f[0];
  if (word == "cstate" && f.size() == 4 && f32(f[1]) && (f[2] == "0" || f[2] == "1") &&
      (f[3] == "0" || f[3] == "1")) {
    net::ConsoleState& s = state();
    s.time = *f32(f[1]);
    s.paused = f[2] == "1";
    s.admitting = f[3] == "1";
    return "ok";
  }
  if (word == "cuser" && f.size() >= 4 && u32(f[1]) && u32(f[2]) && *u32(f[2]) <= 255) {
    net::ConsolePlayer p;
    p.id = *u32(f[1]);
    p.flags = static_cast<std::uint8_t>(*u32(f[2]));
    p.nickname = net::utf8_to_utf16(f[3]);
    for (std::size_t i = 4; i < f.size(); ++i) {
      // A bad train number returns before the state is touched, so a refused line leaves the
      // earlier player as it was.
      if (!u32(f[i])) return "error usage: cuser ID FLAGS NICK [TRAIN...]";
      p.trains.push_back(*u32(f[i]));
    }
    // Ids stay unique: a repeated id drops the old entry, and the new one goes to the end of the
    // list.
    std::erase_if(state().players, [&](const net::ConsolePlayer& o) { return o.id == p.id; });
    state().players.push_back(std::move(p));
    return "ok";
  }
  if (word == "ctrain" && f.size() >= 10) {
    const auto id = u32(f[1]), number = u32(f[2]), kind = u32(f[3]), driver = u32(f[4]),
               junctions = u32(f[5]), cars = u32(f[8]);
    const auto speed = f32(f[6]);
    if (!id || !number || !kind || *kind > 0xFFFF || !driver || !junctions || !speed || !cars ||
        (f[7] != "0" && f[7] != "1"))
      return "error usage: ctrain ID NUMBER KIND DRIVER JUNCTIONS SPEED STANDS CARS NAME";
    net::ConsoleTrain t;
    t.id = *id;
    t.number = *number;
    t.kind = static_cast<std::uint16_t>(*kind);
    t.driver = *driver;
    t.route_junctions = *junctions;
    t.speed = *speed;
    t.stands = f[7] == "1";
    t.cars = *cars;
    // The name is the rest of the line from field 9 on, so it may hold spaces; that is why more
    // than ten fields are accepted.
    t.first_car = net::utf8_to_utf16(rest_of(line, 9));
    std::erase_if(state().trains, [&](const net::ConsoleTrain& o) { return o.id == t.id; });
    state().trains.push_back(std::move(t));
    return "ok";
  }
  if (word == "cset" && f.size() >= 3 && (f[1] == "consist" || f[1] == "path")) {
    (f[1] == "consist" ? console_.chosen_consist : console_.chosen_path) = rest_of(line, 2);
    return "ok";
  }
  if (word == "ctype" && f.size() >= 2)
    return inputs_.typed.emplace_back(input_id(f[1]), rest_of(line, 2)), "ok";
  if (word == "cclick" && f.size() >= 2) return inputs_.clicks.push_back(rest_of(line, 1)), "ok";
  if (word == "center" && f.size() == 2) return inputs_.entered.push_back(input_id(f[1])), "ok";
  if (word == "console" && f.size() == 1) return console_frame();
  if (word == "consist" && f.size() >= 2) return consist(rest_of(line, 1));
  if (word == "display" && f.size() >= 2) return "display " + viewer::consist_display_name(rest_of(line, 1));
  if (word == "files" && (f.size() == 3 || (f.size() == 4 && f[3] == "all"))) {
    const auto entries = viewer::list_chooser_folder(viewer::utf8_to_path_text(f[1]), f[2], f.size() == 4);
    std::string answer = "files " + std::to_string(entries.size());
    for (const auto& e : entries)
      answer += e.folder ? "\ndir " + one_line(e.name) + '/' : "\nfile " + one_line(e.name);
    return answer;
  }
  if (word == "open" && f.size() == 4) return open(f);
  return std::nullopt;
}

}  // namespace tarvelo::tools
