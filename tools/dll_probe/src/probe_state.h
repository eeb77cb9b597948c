#pragma once
// What the probe holds for its whole life: the content, the route, where the DLLs go, and what the
// requests made.

#include <filesystem>
#include <memory>

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/cabs/cab_interior.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/track/track_network.h>
#include <tarvelo/trainplugin/plugin/native_locomotive.h>
#include <tarvelo/trainplugin/settings/dll_settings.h>

#include "probe_consist.h"

namespace tarvelo::tools::dll_probe {

struct ProbeState {
  std::shared_ptr<core::Vfs> vfs;
  core::VirtualPath route;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::filesystem::path host;         // empty: the one beside the probe
  std::filesystem::path dll_folder;   // private, removed at the end
  trainplugin::SoundSetTable sounds;  // one table for the probe's life

  // The plug-in and the car it drives; the car outlives the plug-in.
  std::unique_ptr<formats::WagonDefinition> plugin_wagon;
  std::unique_ptr<formats::InteriorDetails> plugin_cab;
  std::unique_ptr<trainplugin::NativeLocomotive> plugin;

  // The consist whose DLLs run in the host; a new consist request ends the old one first.
  std::unique_ptr<ProbeConsist> consist;
};

}  // namespace tarvelo::tools::dll_probe
