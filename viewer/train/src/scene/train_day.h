#pragma once
// The day the route scene gives the trains: the clock, the season and the weather.

#include <cstdint>

namespace tarvelo::viewer {

class TrainDay {
 public:
  double time_of_day() const { return time_of_day_; }  // seconds since midnight
  std::uint8_t season() const { return season_; }      // 0 spring, 1 summer, 2 autumn, 3 winter
  std::uint8_t weather() const { return weather_; }    // 0 clear, 1 snow, 2 rain

  void set_time_of_day(double seconds) { time_of_day_ = seconds; }
  void set_season_weather(std::uint8_t season, std::uint8_t weather) {
    season_ = season;
    weather_ = weather;
  }

 private:
  double time_of_day_ = 43200;
  std::uint8_t season_ = 1;
  std::uint8_t weather_ = 0;
};

}  // namespace tarvelo::viewer
