#pragma once
// Bodies of cars' lights, pantographs and engines, their sounds, state requests and player
// positions. The client writes and acts on kind 3 only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

inline constexpr std::uint16_t kCarSoundKind = 3;
inline constexpr std::uint32_t kTrainStateRequest = 2;

struct CarLight {
  std::uint32_t train = 0;
  std::uint32_t car = 0;
  std::uint32_t light = 0;
  bool on = false;
  // The light's state as the sender keeps it; receivers do not read these.
  float value = 0.0f;
  std::uint32_t word = 0;
  std::array<float, 3> vector{};
};

struct CarState {
  std::uint32_t train = 0;
  std::uint32_t car = 0;
  std::uint8_t traction = 0;
  std::uint32_t flags = 0;
  std::uint32_t value = 0;
  std::uint8_t byte_value = 0;
  std::uint8_t pantographs = 0;  // bit mask of the raised ones
  bool running = false;
};

struct SoundTrigger {
  std::uint32_t train = 0;
  std::uint32_t car = 0;
  std::uint16_t kind = kCarSoundKind;
  std::uint32_t trigger = 0;
};

// values[0..3] and [4..7] are the car's network pose, [9] is always 1.
using SoundValueArray = std::array<float, 10>;

struct SoundValues {
  std::uint32_t train = 0;
  std::uint32_t car = 0;
  std::uint16_t kind = kCarSoundKind;
  SoundValueArray values{};
};

struct SoundStream {
  std::uint32_t state = 0;  // 1 for the first state, 0 for none
  float value = 0.0f;
  std::vector<std::uint32_t> states;  // 1 at the current state's place
};

struct CarSoundState {
  std::uint32_t train = 0;
  std::uint32_t car = 0;
  std::uint16_t kind = kCarSoundKind;
  SoundValueArray values{};
  std::vector<SoundStream> streams;
};

struct StateRequest {
  std::uint32_t kind = kTrainStateRequest;
  std::uint32_t train = 0;
};

struct PlayerPos {
  std::uint32_t train = 0;  // driven by the player, 0 for none
  std::int16_t tile_x = 0;
  std::int16_t tile_z = 0;
  float x = 0.0f;  // within the tile, metres
  float y = 0.0f;
  float z = 0.0f;
};

inline constexpr std::size_t kPlayerPosSize = 44;

// Lenient: train, car, light and on suffice.
std::optional<CarLight> decode_car_light(ByteView body);
std::optional<CarState> decode_car_state(ByteView body);
std::optional<SoundTrigger> decode_sound_trigger(ByteView body);
std::optional<SoundValues> decode_sound_values(ByteView body);
std::optional<CarSoundState> decode_sound_state(ByteView body);
// Lenient: kind and train suffice.
std::optional<StateRequest> decode_state_request(ByteView body);
std::optional<PlayerPos> decode_player_pos(ByteView body);

Bytes encode_car_light(const CarLight& light);
Bytes encode_car_state(const CarState& state);
Bytes encode_sound_trigger(std::uint32_t train, std::uint32_t car, std::uint16_t kind, std::uint32_t trigger);
Bytes encode_sound_values(std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                          const SoundValueArray& values);
Bytes encode_sound_state(const CarSoundState& state);
Bytes encode_state_request(std::uint32_t kind, std::uint32_t train);
Bytes encode_player_pos(const PlayerPos& pos);

}  // namespace tarvelo::net
