#pragma once
// Bodies of the shared world (junctions, signal heads, time, pause, messages), the electric
// supply and the dispatcher's console.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

struct PieceSupply {
  std::uint32_t node = 0;
  std::uint32_t piece = 0;
  std::int16_t source = -1;  // -1 for none
  std::uint8_t keep = 0;
};

struct SubstationState {
  std::uint32_t substation = 0;
  std::uint32_t flags = 0;  // bit 0: switched off
  float voltage = 0.0f;
  std::uint32_t value = 0;
};

struct SectionSource {
  std::uint32_t section = 0;
  std::int16_t source = 0;
};

struct PhaseVoltages {
  std::uint32_t substation = 0;
  std::vector<float> voltages;
};

struct SubstationLoad {
  std::uint32_t substation = 0;
  std::uint16_t phase = 0;
  float load = 0.0f;  // W
  float second = 0.0f;
};

struct ConsolePlayer {
  std::uint32_t id = 0;
  std::u16string nickname;
  std::uint8_t flags = 0;  // bit 0 connected, 1 in the game, 2 a console, 3 position known
  float x = 0.0f;          // world metres
  float z = 0.0f;
  std::vector<std::uint32_t> trains;
};

struct ConsoleTrain {
  std::uint32_t id = 0;
  std::uint32_t number = 0;
  std::uint16_t kind = 0;
  std::uint16_t train_class = 0;
  std::uint8_t state = 0;
  std::uint32_t driver = 0;           // player id, 0 for none
  std::uint32_t route_junctions = 0;  // of its set route, 0 for none
  float speed = 0.0f;
  bool stands = false;
  std::uint32_t cars = 0;
  std::u16string first_car;
};

// The dispatcher's overview.
struct ConsoleState {
  float time = 0.0f;
  bool paused = false;
  bool admitting = false;
  std::vector<ConsolePlayer> players;
  std::vector<ConsoleTrain> trains;
};

struct ConsolePlaceCar {
  std::u16string folder;
  std::u16string file;
  bool engine = false;
  bool flipped = false;
  bool cold = false;
  float hand_brake_percent = -1.0f;  // -1 when the entry gives none
};

// A dispatcher's request to put a consist on the track.
struct ConsolePlace {
  std::u16string consist;
  float max_speed = 0.0f;
  std::uint32_t number = 0;  // 0 lets the server choose
  std::u16string path;       // empty: place at the node
  std::uint32_t node = 0;
  double offset = 0.0;
  bool forward = false;
  std::vector<ConsolePlaceCar> cars;
};

// What a console_state reader takes at most; a body that announces more is refused.
inline constexpr std::uint32_t kMaxConsolePlayers = 4096;
inline constexpr std::uint32_t kMaxConsolePlayerTrains = 4096;
inline constexpr std::uint32_t kMaxConsoleTrains = 65536;
inline constexpr std::uint32_t kMaxConsolePlaceCars = 1024;

std::optional<JunctionRecord> decode_junction(ByteView body);
std::optional<SignalHeadRecord> decode_signal_head(ByteView body);
std::optional<float> decode_time(ByteView body);
std::optional<bool> decode_pause(ByteView body);
// Lenient: the count and the units suffice; trailing zero units are dropped.
std::optional<std::u16string> decode_message(ByteView body);
std::optional<PieceSupply> decode_piece_supply(ByteView body);
std::optional<SubstationState> decode_substation(ByteView body);
std::optional<SectionSource> decode_section_source(ByteView body);
std::optional<std::vector<PhaseVoltages>> decode_phase_voltages(ByteView body);
std::optional<SubstationLoad> decode_substation_load(ByteView body);
std::optional<std::u16string> decode_console_command(ByteView body);
// Lenient: the text could be read.
std::optional<std::u16string> decode_console_reply(ByteView body);
std::optional<ConsoleState> decode_console_state(ByteView body);
// At least one and at most 1024 cars.
std::optional<ConsolePlace> decode_console_place(ByteView body);

void read_phase_voltage_list(Reader& reader, std::vector<PhaseVoltages>& list);
void read_console_trains(Reader& reader, ConsoleState& state);
void read_console_place(Reader& reader, ConsolePlace& place);

Bytes encode_junction(const JunctionRecord& junction);
Bytes encode_signal_head(const SignalHeadRecord& head);
Bytes encode_time(float time);
Bytes encode_pause(bool paused);
Bytes encode_message(std::u16string_view text);
Bytes encode_piece_supply(const PieceSupply& supply);
Bytes encode_substation(const SubstationState& substation);
Bytes encode_section_source(const SectionSource& source);
Bytes encode_phase_voltages(const std::vector<PhaseVoltages>& list);
Bytes encode_substation_load(std::uint32_t substation, std::uint16_t phase, float load, float second);
Bytes encode_console_command(std::u16string_view line);
Bytes encode_console_reply(std::u16string_view text);
Bytes encode_console_state(const ConsoleState& state);
Bytes encode_console_place(const ConsolePlace& place);

}  // namespace tarvelo::net
