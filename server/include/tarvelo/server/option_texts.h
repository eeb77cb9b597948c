#pragma once
// The texts of season, weather and time of day that the command line and the console share.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelo::server {

std::optional<std::uint8_t> parse_season(std::string_view text);
std::optional<std::uint8_t> parse_weather(std::string_view text);
// H:M or H:M:S, digits only, H below 24, M and S below 60.
std::optional<double> parse_time_of_day(std::string_view text);

}  // namespace tarvelo::server
