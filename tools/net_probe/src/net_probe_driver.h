#pragma once
// A stand-in for the player at the controls of our trains: the speed each one runs at, and the
// car menu's uncouple and Couple.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {
class NetClient;
class TrainView;
}  // namespace tarvelo::viewer

namespace tarvelo::tools::net_probe {

class DriverStandIn {
 public:
  // Every one of our trains on the track takes its speed: the one asked for, else 0, as a driver
  // keeps a train standing.
  void hold(const viewer::NetClient& client, viewer::TrainView& view) const;
  // "speed ID V", "uncouple ID CAR", "couple A B"; nothing for other requests.
  std::optional<std::string> answer(const std::vector<std::string_view>& f, const viewer::NetClient& client,
                                    viewer::TrainView& view);

 private:
  std::map<std::uint32_t, double> speeds_;  // by network id
};

}  // namespace tarvelo::tools::net_probe
