// Setting a consist up: every unit's DLL settings, the host's start and the load request.

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {

// Builds a consist in three stages: the reader collects each unit's settings, the host is started,
// and one load request hands it all of them. It gives null, with a text in error if that is set,
// when no unit has a DLL, the host does not start or the load fails. The host starts only once a
// DLL was found, so an empty unit list never gets that far.
std::unique_ptr<LegacyConsist> LegacyConsist::setup(
    SettingsReader reader, const core::Vfs& vfs, const std::filesystem::path& extract_folder,
    std::vector<UnitInfo> units, const std::filesystem::path& dll_folder, std::string* error,
    const std::filesystem::path& host_path, const std::optional<core::VirtualPath>& route_folder) {
  std::unique_ptr<LegacyConsist> consist(new LegacyConsist());
  Impl& c = *consist->impl_;
  c.read_settings = std::move(reader);
  dllhost::LoadRequest load;
  load.dll_folder = utf8_to_utf16(dll_folder.string());
  load.train_kind = 1;
  SoundSetTable sounds;
  sounds.index = std::move(c.sound_set_index);
  std::string messages;

  const std::size_t n = units.size();
  c.cab_interiors.resize(n);
  c.has_dll.assign(n, false);
  c.aux_sound_maps.assign(n, {});
  bool any_dll = false;
  for (std::size_t i = 0; i < n; ++i) {
    UnitDllSettings s;
    c.read_settings(s, vfs, extract_folder, units[i], route_folder, sounds, messages);
    c.cab_interiors[i] = std::move(s.interior);
    c.has_dll[i] = s.dll_found;
    c.aux_sound_maps[i] = std::move(s.aux_index);
    any_dll = any_dll || s.dll_found;
    // The interior, the DLL flag and the aux map stay on this side; the host gets only the
    // UnitSettings part.
    load.units.push_back(std::move(static_cast<dllhost::UnitSettings&>(s)));
  }
  load.named_blocks = std::move(sounds.sets);
  c.sound_set_index = std::move(sounds.index);
  c.sound_set_count = static_cast<std::int32_t>(load.named_blocks.size());
  // All units form one group at first: four units give {0, 4}. send_layout() divides them later.
  c.group_offsets = {0, n};
  c.extract_folder = extract_folder;
  c.route_folder = route_folder;

  if (!any_dll) {
    if (error) *error = messages.empty() ? "no DLL in the consist" : messages;
    return nullptr;
  }
  std::string start_error;
  c.host = DllHostClient::start(&start_error, host_path);
  if (!c.host) {
    if (error) *error = start_error;
    return nullptr;
  }
  if (!c.host->request_load(load, c.loaded_dlls)) {
    // Returning drops the consist, and its destructor ends the host, so the host's log must be
    // taken here.
    if (error) *error = "dllhost setup: " + c.host->last_error() + "\n" + c.host->take_log();
    return nullptr;
  }
  c.log = messages + c.host->take_log();
  c.units = std::move(units);
  return consist;
}

}  // namespace tarvelo::trainplugin
