#pragma once
// A play client without a connection that records what the console sends and echoes it into its
// console log as the real client does; the console state and the train ids are set by the test.

#include "tarvelo/core/utf8.h"
#include "tarvelo/viewer/panels/track_control_actions.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tarvelo::viewer::testing {

class EchoPlayClient : public PlayClient {
 public:
  std::optional<net::ConsoleState> state;
  std::vector<std::string> log;
  std::vector<std::string> commands;
  std::vector<net::ConsolePlace> places;
  std::map<std::uint64_t, std::uint32_t> ids;  // local train to the server's id
  std::vector<std::string> sent;               // "command TEXT" and place_line, in the order they went out

  bool console_login() const override { return true; }
  const std::optional<net::ConsoleState>& console_state() const override { return state; }
  const std::vector<std::string>& console_log() const override { return log; }
  void send_console_command(const std::string& text) override {
    if (text.empty()) return;
    commands.push_back(text);
    sent.push_back("command " + text);
    log.push_back("> " + text);
  }
  void queue_command(const std::string& line) override { log.push_back(line); }
  void place_train(const net::ConsolePlace& request) override {
    if (request.cars.empty()) return;
    places.push_back(request);
    sent.push_back(place_line(request));
    log.push_back("> " + core::utf16_to_utf8(request.consist) + ": " + std::to_string(request.cars.size()) +
                  " cars");
  }
  std::uint32_t net_id(std::uint64_t local) const override {
    const auto found = ids.find(local);
    return found == ids.end() ? 0 : found->second;
  }
  std::optional<std::uint64_t> local_train_id(std::uint32_t id) const override {
    for (const auto& [local, net] : ids)
      if (net == id && id != 0) return local;
    return std::nullopt;
  }
  void send_junction(std::uint32_t, std::uint32_t) override {}
  void send_route(std::uint32_t, float, bool) override {}
  std::optional<std::pair<float, bool>> route_left_of(std::uint32_t) const override { return std::nullopt; }

  // "place NAME NUMBER PATH CARS" per placing request, in order.
  static std::string place_line(const net::ConsolePlace& p) {
    return "place " + core::utf16_to_utf8(p.consist) + ' ' + std::to_string(p.number) + ' ' +
           core::utf16_to_utf8(p.path) + ' ' + std::to_string(p.cars.size());
  }
};

}  // namespace tarvelo::viewer::testing
