/*
 * Builds the settings the train DLLs get for one unit from its wagon, engine, cab and exterior
 * definitions. The entry function resets the result, then fills it step by step: sounds first,
 * then the engine with its main and auxiliary libraries and the cab, then lights and exterior
 * shape. Helpers write into the same UnitDllSettings, and sound sets go into a shared table from
 * which only an index is kept. Missing pieces do not stop the reading: their fields keep the
 * initial values, and a missing library or an unparsable cab also leaves a line in the log.
 */
#include <bit>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/stock/exterior_details.h>
#include <tarvelo/formats/stock/repaint.h>
#include <tarvelo/formats/stock/wagon_definition.h>

#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

using Candidate = std::optional<core::VirtualPath>;

// Names and texts of engine files reach the DLLs in lower case (ASCII letters, byte by byte), as
// the DLLs were written against; file names keep their case for the lookups.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lowering comes before the conversion and touches only A to Z, so the bytes of multi-byte UTF-8
// characters pass through unchanged.
std::u16string lower16(std::string_view text) { return utf8_to_utf16(lower(text)); }

// An empty folder gives an empty candidate, which load_sound_set skips, so callers can list
// candidates without checking them first.
Candidate join(const Candidate& folder, std::string_view name) {
  return folder ? folder->join(name) : std::nullopt;
}

// Keeps the order of the entries. Name and text are lowered, while the value is passed on as read.
std::vector<LibraryParameter> parameters(const std::vector<formats::LocomotiveLibrary::Entry>& entries) {
  std::vector<LibraryParameter> out;
  for (const auto& e : entries) out.push_back({lower16(e.name), e.value, lower16(e.text)});
  return out;
}

// The code is the position in kCalls plus one, ignoring case: "ALSN" gives 2. Reordering the list
// would change the codes. Zero means an unknown name, which read_engine drops.
std::uint16_t call_code(std::string_view name) {
  static constexpr std::string_view kCalls[] = {"run", "alsn", "speedlimit", "switched", "canswitch"};
  for (std::size_t i = 0; i < std::size(kCalls); ++i)
    if (lower(name) == kCalls[i]) return static_cast<std::uint16_t>(i + 1);
  return 0;
}

// Logs only a module that was found. The callers report a failure themselves, because they know
// the wagon name and whether the library is the main or an auxiliary one.
std::optional<std::u16string> resolve_noted(const core::Vfs& vfs, const std::filesystem::path& folder,
                                            const core::VirtualPath& car_file, std::string_view module,
                                            std::string& log) {
  auto path = resolve_dll_path(vfs, folder, car_file, module);
  if (path) log += "module: " + utf16_to_utf8(*path) + "\n";
  return path;
}

dllhost::CabDisplay make_display(const formats::InteriorDetails::Display& d) {
  dllhost::CabDisplay out;
  out.id = static_cast<std::uint32_t>(d.id);
  out.values_range = d.value_range;
  out.granularity = d.granularity;
  out.flags = d.flags;
  out.name = utf8_to_utf16(d.name);
  out.initial_state = static_cast<std::uint32_t>(d.initial_state);
  out.has_corners = d.screen.has_screen;
  // A display without a screen ends here, with no corners, reference screen or controls.
  if (!out.has_corners) return out;
  for (int i = 0; i < 3; ++i) {
    // Three corners of three components each, laid out one after another: top left in 0 to 2, top
    // right in 3 to 5, bottom right in 6 to 8.
    out.corners[i] = d.screen.top_left[i];
    out.corners[3 + i] = d.screen.top_right[i];
    out.corners[6 + i] = d.screen.bottom_right[i];
  }
  out.reference_screen = d.screen.reference_screen;
  for (const auto& control : d.screen.controls) out.controls.push_back(make_screen_control(control));
  return out;
}

// Fills the cab part in two forms: the flat CabSettings for the host, and the parsed definition
// itself in out.interior. When the file is not found or does not parse, both stay as they were and
// c.parsed is not set.
void read_cab(UnitDllSettings& out, const core::Vfs& vfs, const core::VirtualPath& car_folder,
              std::string_view cabin, std::string& log) {
  const auto cab_path = car_folder.join(cabin);
  if (!cab_path) return;
  const core::VirtualPath sd = formats::find_repaint_file(vfs, *cab_path);
  const auto text = vfs.read(sd);
  if (!text) return;
  formats::InteriorDetails cab = formats::parse_esd_interior(*text);
  if (!cab.error.empty()) {
    log += "cab " + sd.text + ": " + cab.error + "\n";
    return;
  }
  dllhost::CabSettings& c = out.cab;
  c.parsed = true;
  for (const auto& s : cab.switches) {
    dllhost::CabSwitch w;
    w.id = static_cast<std::uint32_t>(s.id);
    w.state_count = static_cast<std::uint32_t>(s.state_count);
    w.initial_state = static_cast<std::uint32_t>(s.initial_state);
    w.fixed_state = static_cast<std::uint32_t>(s.fixed_state);
    w.flags = s.flags;
    w.animation_time = s.anim_time;
    // Up to two assigned keys per switch; parse_key_name leaves the unused entries at zero.
    w.keys = parse_key_name(s.assign_keys);
    w.name = utf8_to_utf16(s.name);
    w.first_precision = s.switch_precision[0];
    w.second_precision = s.switch_precision[1];
    w.parent = static_cast<std::int16_t>(s.parent_object);
    c.switches.push_back(std::move(w));
  }
  // Must follow the loop above, since it finds the switches by name in c.switches and adds their
  // shortcut states there. It gets the cab path rather than sd, because it works out the shape's
  // name from that path.
  fill_shortcut_states(vfs, *cab_path, cab, c.switches);
  for (const auto& d : cab.displays) c.displays.push_back(make_display(d));
  c.light_source_count = static_cast<std::uint32_t>(cab.light_sources.size());
  c.texture_change_count = static_cast<std::uint32_t>(cab.texture_changes.size());
  c.interior_door_count = static_cast<std::uint32_t>(cab.doors.size());
  c.signal_light_count = static_cast<std::uint32_t>(cab.signal_lights.size());
  c.signal_aspect_count = static_cast<std::uint32_t>(cab.signal_aspects.size());
  c.signalisation_scripted = cab.signalization_scripted;
  for (const auto& a : cab.animations) c.animations.push_back(utf8_to_utf16(a.name));
  c.switches_number = cab.switch_count;
  c.displays_number = cab.display_count;
  for (const auto& l : cab.light_sources) c.light_source_ids.push_back(l.global_id);
  // The two lists run in parallel: the same index in both belongs to one texture change.
  for (const auto& t : cab.texture_changes) {
    c.texture_change_ids.push_back(t.first_number);
    c.texture_change_values.push_back(t.third_number);
  }
  for (const auto& door : cab.doors) {
    c.interior_doors.push_back(utf8_to_utf16(door.name));
    c.interior_door_ids.push_back(static_cast<std::uint32_t>(door.global_id));
  }
  // The move empties cab, so it has to stay after the last read of it.
  out.interior = std::move(cab);
}

void read_engine(UnitDllSettings& out, const formats::EngineDefinition& engine, const core::Vfs& vfs,
                 const std::filesystem::path& folder, const core::VirtualPath& car_file,
                 const core::VirtualPath& car_folder, const std::optional<core::VirtualPath>& route_folder,
                 SoundSetTable& sounds, const std::string& wagon_name, std::string& log) {
  // Type 0 becomes kind 1 and type 1 becomes kind 2. Other types become 0, and for those the main
  // DLL is not looked up below.
  out.engine_kind = engine.type == 0 ? 1 : engine.type == 1 ? 2 : 0;
  out.locomotive_series = lower16(engine.locomotive_series);
  // Values below 1 become 0, so a negative number does not turn into a huge unsigned one.
  out.library_number =
      engine.library_module_value >= 1 ? static_cast<std::uint32_t>(engine.library_module_value) : 0;
  out.variable_stack = static_cast<std::uint32_t>(engine.variable_stack);
  out.engine_count = static_cast<std::uint32_t>(engine.num_engines);
  out.axle_count = static_cast<std::uint32_t>(engine.num_axles);
  out.engine_parameters = parameters(engine.engine_parameters);
  // An engine that names no library is not an error and logs nothing.
  if (!engine.library_module.empty() && out.engine_kind != 0) {
    if (auto path = resolve_noted(vfs, folder, car_file, engine.library_module, log)) {
      out.dll_path = std::move(*path);
      out.dll_found = true;
    } else {
      log += "DLL not found: " + lower(engine.library_module) + " (" + wagon_name + ")\n";
    }
  }
  // aux_index gets one entry per library of the engine, in file order: its place in aux_libraries,
  // or -1 when the module is not found. With the second of three missing it reads 0, -1, 1, so a
  // number from the engine file still leads to the right library.
  for (const formats::LocomotiveLibrary& library : engine.aux_libraries) {
    dllhost::AuxLibrary aux;
    aux.name = lower16(library.name);
    aux.variable_stack = static_cast<std::uint32_t>(library.variable_stack);
    aux.parameters = parameters(library.parameters);
    // Calls with an unknown name are left out, so aux.calls can be shorter than the library's own
    // list.
    for (const auto& call : library.calls)
      if (const std::uint16_t code = call_code(call.name))
        aux.calls.push_back({code, static_cast<std::uint16_t>(call.value)});
    if (!library.sound.empty()) {
      aux.has_sound = true;
      Candidate route_sound;
      // Only sound type 2 looks in the route's SOUND folder, and it does so first. For other
      // types, or without a route, route_sound stays empty and the car folder alone is searched.
      if (library.sound_type == 2 && route_folder)
        route_sound = join(route_folder->join("SOUND"), library.sound);
      aux.sound = load_sound_set(sounds, vfs, {route_sound, car_folder.join(library.sound)});
    }
    auto module = resolve_noted(vfs, folder, car_file, library.module, log);
    if (!module) {
      out.aux_index.push_back(-1);
      log += "aux library not found: " + lower(library.module) + " (" + wagon_name + ")\n";
      continue;
    }
    aux.module_path = std::move(*module);
    // The index is taken before the push_back, so the size is the place the library is about to
    // get.
    out.aux_index.push_back(static_cast<std::int16_t>(out.aux_libraries.size()));
    out.aux_libraries.push_back(std::move(aux));
  }
  if (!engine.cabin.empty()) read_cab(out, vfs, car_folder, engine.cabin, log);
}

// A shape path that does not resolve, or a file that cannot be read, leaves the exterior fields at
// their initial values without a log line.
void read_exterior(UnitDllSettings& out, const core::Vfs& vfs, const core::VirtualPath& car_folder,
                   std::string_view shape) {
  const auto shape_path = car_folder.join(shape);
  if (!shape_path) return;
  const auto text = vfs.read(formats::find_repaint_file(vfs, *shape_path));
  if (!text) return;
  const formats::ExteriorDetails exterior = formats::parse_esd_exterior_details(*text);
  for (const auto& a : exterior.animations) out.exterior_animations.push_back(utf8_to_utf16(a.name));
  out.exterior_door_count = static_cast<std::uint32_t>(exterior.door_names.size());
  for (const auto& door : exterior.doors) {
    // The 32 bits of the time are copied unchanged into the integer, not rounded to a whole
    // number. Times and ids are pushed together and share an index.
    out.exterior_door_times.push_back(std::bit_cast<std::uint32_t>(door.anim_time));
    out.exterior_door_ids.push_back(static_cast<std::uint32_t>(door.global_id));
  }
}

trainplugin::LightSettings make_light(const formats::WagonLights& light) {
  LightSettings out{};
  out.type = light.type;
  out.fade_in = light.fade_in;
  out.fade_out = light.fade_out;
  out.spot_exponent = light.spot_exponent;
  // Only the first state gives colour, radius and position. A light without states keeps the
  // initial values there.
  if (!light.states.empty()) {
    const auto& first = light.states.front();
    out.colour = first.colour;
    out.radius = first.radius;
    for (int i = 0; i < 3; ++i) out.position[i] = first.position[i];
  }
  return out;
}

}  // namespace

void read_dll_settings(UnitDllSettings& out, const core::Vfs& vfs,
                       const std::filesystem::path& extract_folder, const LegacyConsist::UnitInfo& unit,
                       const std::optional<core::VirtualPath>& route_folder, SoundSetTable& sounds,
                       std::string& log) {
  // Clears what an earlier call left, since the code below fills fields only when their source
  // exists and appends to lists.
  out = UnitDllSettings{};
  out.car_uid = unit.car_uid;
  out.car_id = unit.car_id;
  // A unit without a wagon definition still carries its ids; the rest stays at the initial values.
  if (!unit.wagon) return;
  const formats::WagonDefinition& wagon = *unit.wagon;
  const Candidate global_sound = core::VirtualPath::parse("SOUND");
  const core::VirtualPath car_folder = unit.file.parent();
  const Candidate car_sound = car_folder.join("SOUND");
  out.mass = wagon.mass;
  const std::string wagon_name = lower(wagon.name);
  out.wagon_name = utf8_to_utf16(wagon_name);
  // The car's own SOUND folder comes before the global one, so a car can override a shared sound
  // of the same name.
  if (!wagon.exterior_sound.empty())
    out.exterior_sound = load_sound_set(
        sounds, vfs, {join(car_sound, wagon.exterior_sound), join(global_sound, wagon.exterior_sound)});
  // Read only for a wagon with an engine. Unlike the exterior sound, it may also lie directly in
  // the car folder, which is tried between the two SOUND folders.
  if (wagon.engine && !wagon.cab_sound.empty())
    out.cab_sound = load_sound_set(sounds, vfs,
                                   {join(car_sound, wagon.cab_sound), car_folder.join(wagon.cab_sound),
                                    join(global_sound, wagon.cab_sound)});
  if (wagon.engine)
    read_engine(out, *wagon.engine, vfs, extract_folder, unit.file, car_folder, route_folder, sounds,
                wagon_name, log);
  out.light_count = static_cast<std::uint32_t>(wagon.lights.size());
  for (const auto& light : wagon.lights) out.lights.push_back(make_light(light));
  if (!wagon.shape.empty()) read_exterior(out, vfs, car_folder, wagon.shape);
}

}  // namespace tarvelo::trainplugin
