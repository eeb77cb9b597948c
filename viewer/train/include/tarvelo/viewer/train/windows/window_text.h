#pragma once
// Texts of the train view's windows that do not need the interface library: numbers that may not
// be finite, the kilometre post, distances, the car window's pages and flags, the driver's
// handles, and the trains window's consist list and start state.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::simulation {
struct TrainCar;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

// One value for window_format: a number, a whole number or a text.
struct FormatArg {
  enum Kind : std::uint8_t { kNumber, kInteger, kText };
  template <std::floating_point T>
  FormatArg(T value) : kind(kNumber), number(static_cast<double>(value)) {}
  template <std::integral T>
  FormatArg(T value) : kind(kInteger), integer(static_cast<long long>(value)) {}
  FormatArg(const char* value) : kind(kText), text(value ? value : "") {}
  FormatArg(std::string_view value) : kind(kText), text(value) {}
  FormatArg(const std::string& value) : kind(kText), text(value) {}
  Kind kind;
  double number = 0;
  long long integer = 0;
  std::string_view text;
};

// The format translated, then filled with the values in order. Only the format is read for
// conversions: a text value is copied as it is (a "%n" in a car's name stays "%n"), and a number
// that is not finite is written "-" rather than converted (or cast to an integer).
std::string window_format(const char* format, std::initializer_list<FormatArg> args);

// The kilometre ordinate as "12.45" (the whole and the hundredths, both cut, not rounded); "-"
// while none is known.
std::string kilometre_text(std::optional<double> ordinate);
// The picket of an ordinate: 1 + its tenths, 1 to 10.
int picket_of(double ordinate);
// "km %.0f  pk %d  (%.3f)", or "km -" while none is known; translated.
std::string kilometre_post_line(std::optional<double> ordinate);
// From 1000 m on in kilometres with two decimals (`km_format`), else in whole metres.
std::string distance_text(double metres, const char* km_format, const char* m_format);

// The car window's pages of 15 cars from `first`: the first and last car numbers shown (from 1).
struct CarPageRange {
  std::size_t first = 0, last = 0;
};
CarPageRange car_page_range(std::size_t first, std::size_t cars);

// What the car window's flags read beyond the simulation car.
struct CarFlagExtras {
  bool tape = false;
  std::optional<float> dll_brake_kn;  // shown from 0.5 kN on
};
// The flags of one car, in their order, each led by a blank.
std::string car_flags_text(const simulation::TrainCar& car, const CarFlagExtras& extras);

// "I charge" .. "VI emergency" for 0 to 6, "?" beyond; translated.
const char* brake_valve_name(std::uint32_t position);
const char* reverser_name(std::int32_t reverser);

// One item of the consist list box: the index into the list and the text shown.
struct ConsistItem {
  std::size_t index = 0;
  std::string text;
};
// The consists whose name (after the last "/") holds the filter without regard to ASCII case,
// at most `limit`; a name that its neighbour in the list shares shows its folder in parentheses.
std::vector<ConsistItem> consist_items(const std::vector<std::string>& files, std::string_view filter,
                                       std::size_t limit = 300);

// The start state combo's items are running, cold, on: running is kept as -1 (any value but 0
// and 1 runs), cold as 0, on as 1.
std::int32_t start_state_of_item(int item);
int start_state_item(std::int32_t state);

// Removes a situation's file; the status text: "situation %s deleted" only when it went, else
// "situation %s: cannot delete: " and why.
std::string delete_situation_file(const std::filesystem::path& file, const std::string& name);

}  // namespace tarvelo::viewer
