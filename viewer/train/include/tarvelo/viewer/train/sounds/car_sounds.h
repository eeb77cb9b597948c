#pragma once
// What a car keeps of its sounds: its exterior and cab sound sets, the values and codes the
// network brings and takes, and how a source that goes with its car reaches the view's retired
// list, whose voices the next sound update stops on the engine.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/audio/sound_source.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/sound/sound_script.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

// Frees a source, or with a retired list hands it over: a car that leaves the route must not
// leave its voices playing on the engine.
struct RetireSoundSource {
  std::vector<std::unique_ptr<audio::SoundSource>>* retired = nullptr;
  void operator()(audio::SoundSource* source) const {
    if (retired)
      retired->emplace_back(source);
    else
      delete source;
  }
};
using OwnedSoundSource = std::unique_ptr<audio::SoundSource, RetireSoundSource>;

// The sound set of one aux library of the car's locomotive DLL, by the library's index.
struct AuxSound {
  std::uint32_t index = 0;
  std::shared_ptr<const formats::SoundScript> script;
  core::VirtualPath path;
  OwnedSoundSource source;
};

struct CarSounds {
  // The exterior set, looked up once in the car's life; the source is made again only when
  // the group mode changes.
  bool looked_up = false;
  std::shared_ptr<const formats::SoundScript> script;
  core::VirtualPath path;
  OwnedSoundSource source;
  std::uint8_t level = 0;  // the group mode the source was made for
  bool level_chosen = false;
  // From the network: values that came before the car had a source, and a remote car's values.
  std::vector<std::uint32_t> pending_values;
  std::array<float, 8> remote_values{};
  bool has_remote_values = false;
  // For the network, while the car's train is one whose sounds go to the server.
  std::vector<std::int32_t> net_events;  // at most kNetEvents
  std::array<float, 8> net_values{};
  float net_distance_travelled = 0;
  // The cab set of the driven car; the script stays when the car is no longer driven.
  bool cab_looked_up = false;
  std::shared_ptr<const formats::SoundScript> cab_script;
  core::VirtualPath cab_path;
  OwnedSoundSource cab_source;
  bool aux_looked_up = false;
  std::vector<AuxSound> aux;
};

// Codes waiting for the network beyond this many are dropped.
inline constexpr std::size_t kNetEvents = 96;
// Seeds of the sources, so that runs sound alike and two equal cars do not.
constexpr std::uint32_t exterior_sound_seed(std::uint64_t k) {
  return static_cast<std::uint32_t>(7919 * k + 17);
}
inline constexpr std::uint32_t kCabSoundSeed = 104729;
constexpr std::uint32_t aux_sound_seed(std::uint64_t entry, std::uint64_t car) {
  return static_cast<std::uint32_t>(entry + 7907 * (car + 1));
}
// "radius" on straight track.
inline constexpr float kStraightRadius = 10000000.0f;

// What a lookup over candidates found: the first candidate that exists (each taken only when
// it parses and stays inside the content) is read and no later one is tried.
struct FoundSoundScript {
  std::shared_ptr<const formats::SoundScript> script;  // null unless it read without error
  std::optional<core::VirtualPath> path;               // the candidate read; none when none exists
  std::string error;                                   // the reader's, when it failed
};
FoundSoundScript find_sound_script(const core::Vfs& vfs,
                                   std::span<const std::optional<core::VirtualPath>> candidates);
// `folder` joined with `name`; none when either climbs out of the content or is absolute.
std::optional<core::VirtualPath> sound_path_in(std::string_view folder, std::string_view name);

// A view of the car queues' codes as the sound sources read them.
inline std::span<const std::int32_t> as_codes(const std::vector<std::uint32_t>& codes) {
  return {reinterpret_cast<const std::int32_t*>(codes.data()), codes.size()};
}

}  // namespace tarvelo::viewer
