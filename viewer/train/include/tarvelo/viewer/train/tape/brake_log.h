#pragma once
// The brake log that runs beside a speed-recorder tape: a ";"-separated UTF-8 file with a
// byte-order mark and "\r\n" line ends, a row every half second of simulated time and at every
// change of the driver's controls. Here: its file, its name, its header and the cars it watches.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::viewer {

struct CloseBrakeLog {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using BrakeLogStream = std::unique_ptr<std::FILE, CloseBrakeLog>;

// The controls as the last row wrote them; a crane of -2 means no row yet.
struct BrakeLogControls {
  std::int32_t crane = -2;
  std::uint8_t ep_brake = 0;
  float aux_target = -9.0f;
  std::uint8_t emergency = 0;
  std::int32_t controller = -1;
  std::int32_t reverser = -9;
  bool operator==(const BrakeLogControls&) const = default;
};

// X_rts.txt gives X_tarvelo.csv, any other name gets ".tarvelo.csv" appended; same folder.
std::filesystem::path brake_log_path_for(const std::filesystem::path& tape);
// Every car of a train of up to 16 cars, else the first 8 and the last 8 (0-based).
std::vector<std::uint64_t> brake_log_watched_cars(std::size_t cars);
// The header line with its "\r\n": the 40 fixed names, then five per watched car.
std::string brake_log_header(std::span<const std::uint64_t> cars);
// The driver's valve position as the log writes it: I .. VI for 0 .. 6, "-" for -1, and the
// number itself for any other position (a DLL may report one beyond VI).
std::string valve_position_name(std::int32_t position);

}  // namespace tarvelo::viewer
