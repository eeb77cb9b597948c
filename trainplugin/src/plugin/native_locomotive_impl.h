#pragma once
// The state behind a NativeLocomotive, shared by its loading, its steps and the host functions
// that the plug-in calls back.

#include <memory>
#include <string>
#include <vector>

#include <tarvelo/platform/shared_library.h>

#include "tarvelo/trainplugin/plugin/native_locomotive.h"

namespace tarvelo::trainplugin {

struct NativeLocomotive::Impl {
  // Declared first, so it is destroyed last: the library outlives everything taken from it.
  std::unique_ptr<platform::SharedLibrary> module;
  const PluginTable* table = nullptr;  // its first 56 bytes, copied below
  PluginTable functions{};
  PluginHandle instance = nullptr;
  HostTable host{};  // context: this object
  std::vector<PluginControl> controls;
  std::vector<PluginDisplay> displays;
  const formats::WagonDefinition* wagon = nullptr;
  PluginOutput last_output{};
  double time = 0;
  bool active = true;
  std::vector<std::uint32_t> car_triggers;
  std::vector<std::uint32_t> cab_triggers;
  std::vector<std::string> messages;
  std::string name;

  ~Impl();
};

// The host table's nine functions, with `context` set to the state.
HostTable make_host_table(NativeLocomotive::Impl& state);

}  // namespace tarvelo::trainplugin
