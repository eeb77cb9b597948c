#pragma once
// The DLL drive test: a train whose locomotives run RTS locomotive DLLs in the DLL host, driven
// on the test track in 0.05 s steps, with what the DLLs report printed as it goes.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/tools/command_script.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/trainplugin/legacy_world.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct DllCarSpec {
  std::string folder;  // under TRAINS/TRAINSET
  std::string name;    // without extension and without the "!"
  bool flipped = false;
};

// The words after --dll as the test reads them.
struct DllTestOptions {
  std::string first;               // the TRAINSET folder, or "consist"
  std::vector<std::string> names;  // every word that is not an option, the first included
  std::string script;
  double seconds = 30;
  std::int32_t start = -1;  // 0 cold, 1 on, -1 running
  std::uint8_t air = 0;     // 0 off, 1 the DLL's valve, 2 ours over Brakes.dll
  bool cars = false;
  bool light_defs = false;
  bool triggers = false;
  bool screens = false;
  std::optional<std::string> screens_image;
};

DllTestOptions read_dll_options(const std::vector<std::string>& args);
// `cold` 0, `on` 1, any other word -1.
std::int32_t start_state_code(const std::string& word);
// The folder form's cars: a trailing "!" flips the car.
std::vector<DllCarSpec> folder_cars(const std::string& folder, const std::vector<std::string>& names);

// Everything a run holds; the destructor releases it in a safe order and stops the host.
struct DllRun {
  DllRun() = default;
  DllRun(const DllRun&) = delete;
  DllRun& operator=(const DllRun&) = delete;
  ~DllRun();

  const core::Vfs* vfs = nullptr;
  std::ostream* out = nullptr;
  std::vector<std::unique_ptr<formats::WagonDefinition>> definitions;
  std::vector<std::string> car_names;
  std::vector<trainplugin::LegacyConsist::UnitInfo> units;
  std::unique_ptr<trainplugin::LegacyConsist> consist;
  std::unique_ptr<simulation::TrackNetwork> track;
  std::unique_ptr<simulation::Train> train;
  std::unique_ptr<simulation::Train> cut;
  std::vector<trainplugin::LegacyConsist::UnitInfo> cut_units;
  std::int64_t player = -1;
  const formats::InteriorDetails* interior = nullptr;
  trainplugin::LegacyWorld world;
  std::int32_t failures = 0;
  bool host_failed = false;  // the host ended or stopped answering: the train runs on without it
  std::uint64_t sound_total = 0;
  double t = 0;
  std::vector<ScriptCommand> commands;
};

// The run's length: no less than a second after the last command, cut to a day.
double run_length(double seconds, const std::vector<ScriptCommand>& commands, bool& cut);
inline constexpr double kLongestRun = 86400;

// The per-user folder into which the bridge extracts DLLs, made private; empty with `error` when
// it cannot be made or another user could have put files into it.
std::filesystem::path private_cache_folder(std::string& error);

// Text from a DLL for a terminal: unpaired surrogates as U+FFFD, control characters as \xNN.
std::string dll_text(std::u16string_view text);

// The consist's log, which carries texts of the DLLs, line by line with every line made printable.
std::string log_text(std::string_view log);

// Per-second output of a run.
void print_second_line(const DllRun& run, std::ostream& out);
void print_screens(const DllRun& run, std::ostream& out);
void print_unit_blocks(const DllRun& run, bool light_defs, std::ostream& out);
void scan_units(DllRun& run, bool triggers, std::ostream& out);

// --dll: `args` are the words after it; `root` the installation root.
int dll_test(const core::Vfs& vfs, const std::filesystem::path& root, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err);

}  // namespace tarvelo::tools
