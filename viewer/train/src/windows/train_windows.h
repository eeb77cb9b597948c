#pragma once
// The train view's overlay windows and what they keep while closed: the car information window
// (F5), the limits and stations windows with their places on the display, the trains window's
// choices of path start, consist and situation, and the message on the screen.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/viewer/train/units/view_unit.h"
#include "tarvelo/viewer/train/windows/saved_window.h"

namespace tarvelo::viewer {

class TrainModel;

enum class InfoWindow : std::uint8_t { car_info, limits, stations };

class TrainWindows {
 public:
  // The interface pass's windows: the car menu, the cargo text and the open information windows
  // of the followed train.
  void draw_info_windows(TrainModel& model);
  // The trains window's choices of a path start, a consist and a situation.
  void draw_route_choices(TrainModel& model);

  // F5 steps through the train's pages (15 cars each) and closes past the last; `summary`
  // (Shift+F5) shows the whole train. `followed` is the train the windows show.
  void cycle_car_info_pages(bool summary, const ViewUnit* followed);
  // Opens the car information window on its first page, or on the whole train.
  void open_car_info(bool whole);
  bool is_open(InfoWindow window) const { return open_[static_cast<std::size_t>(window)]; }
  void set_open(InfoWindow window, bool open) { open_[static_cast<std::size_t>(window)] = open; }
  void toggle(InfoWindow window) { set_open(window, !is_open(window)); }
  bool shows_whole_train() const { return all_cars_info_; }
  std::size_t first_car_shown() const { return car_info_first_; }
  // A right click on a car's name asks for its popup: the train's id and the car's index.
  void pick_car(std::uint64_t train, std::uint64_t car) { car_pick_ = CarPick{train, car, true}; }
  bool car_picked() const { return car_pick_.has_value(); }

  // The player asked to put his train on the path start; taken by the frame once it may.
  void ask_path_start() { path_start_asked_ = true; }
  bool path_start_asked() const { return path_start_asked_; }
  bool take_path_start_ask() { return std::exchange(path_start_asked_, false); }

  // The situation name typed, and the situation chosen in the list.
  void type_situation_name(std::string_view name);
  std::int32_t selected_situation() const { return selected_situation_; }
  void select_situation(std::int32_t index) { selected_situation_ = index; }
  // "Save the trains": the typed name, made fit to be a file name, saved; the status text.
  std::string save_typed_situation(TrainModel& model);

  // The message shown to the player, until the next; empty for none.
  void show_message(std::string text) { message_ = std::move(text); }
  const std::string& message() const { return message_; }
  // Every message shown, in turn, for a capture's report.
  const std::vector<std::string>& shown_messages() const { return shown_messages_; }
  // A message that changed goes on the screen for a while, into the shown ones and the log.
  void show_new_message(float dt);
  void post_screen_message() const;

 private:
  struct CarPick {
    std::uint64_t train = 0;
    std::uint64_t car = 0;
    bool requested = false;
  };

  void draw_car_info_window(TrainModel& model, ViewUnit& unit);
  void draw_limits_window(TrainModel& model, ViewUnit& unit);
  void draw_stations_window(TrainModel& model, ViewUnit& unit);

  std::array<bool, 3> open_{};  // by InfoWindow
  bool all_cars_info_ = false;
  std::size_t car_info_first_ = 0;
  std::optional<CarPick> car_pick_;
  SavedWindowPosition hud_car_info_{"hud_car_info"};
  SavedWindowPosition hud_limits_{"hud_limits", 0, 0, 1};
  SavedWindowPosition hud_stations_{"hud_stations", 0, 0, 1};
  std::array<char, 96> consist_filter_{};
  std::int32_t selected_consist_ = -1;
  std::int32_t consist_start_state_ = -1;  // 0 cold, 1 on, any other running
  std::array<char, 64> situation_name_{};
  std::int32_t selected_situation_ = 0;
  bool path_start_asked_ = false;
  std::string message_;
  std::vector<std::string> shown_messages_;
  std::string screen_message_;
  float screen_message_time_ = 0.0f;
};

}  // namespace tarvelo::viewer
