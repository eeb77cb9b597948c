#include <sys/stat.h>

#include <cstring>

#include <tarvelo/formats/cabs/cab_interior.h>
#include <tarvelo/formats/stock/wagon_definition.h>

#include "native_locomotive_impl.h"

namespace tarvelo::trainplugin {
namespace {

// Ids index the lists; an id past this would make a list of millions of empty entries.
constexpr std::int32_t kLargestId = 65535;

void build_lists(NativeLocomotive::Impl& s, const formats::InteriorDetails& cab) {
  for (const auto& sw : cab.switches) {
    if (sw.id < 0 || sw.id > kLargestId) continue;
    if (static_cast<std::size_t>(sw.id) >= s.controls.size()) s.controls.resize(sw.id + 1);
    PluginControl& c = s.controls[sw.id];
    c = PluginControl{};
    c.name = sw.name;
    c.extra_state = (sw.flags & 2) != 0;
    c.states = sw.state_count + (c.extra_state ? 1 : 0);
    c.anim_time = sw.anim_time;
    c.value = c.target = static_cast<float>(sw.initial_state);
    c.position = sw.initial_state;
  }
  for (const auto& d : cab.displays) {
    if (d.id < 0 || d.id > kLargestId) continue;
    if (static_cast<std::size_t>(d.id) >= s.displays.size()) s.displays.resize(d.id + 1);
    s.displays[d.id] = PluginDisplay{d.name, 0.0f, d.initial_state};
  }
}

// Code that content names runs in this process: a file that someone else could have replaced is
// not loaded.
bool writable_by_others(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return false;  // missing: the loader says so
  for (const std::filesystem::path& p : {real, real.parent_path()}) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWOTH)) return true;
  }
  return false;
}

std::unique_ptr<NativeLocomotive> fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return nullptr;
}

}  // namespace

NativeLocomotive::Impl::~Impl() {
  if (table && instance && functions.destroy) functions.destroy(instance);
}

std::unique_ptr<NativeLocomotive> load_native_locomotive(const std::filesystem::path& path,
                                                         const formats::WagonDefinition& wagon,
                                                         const formats::InteriorDetails* cab,
                                                         std::string* error) {
  auto s = std::make_unique<NativeLocomotive::Impl>();
  s->wagon = &wagon;
  if (cab) build_lists(*s, *cab);
  const std::string shown = path.string();
  if (writable_by_others(path)) return fail(error, shown + ": writable by others");
  std::error_code ec;
  // An absolute name, so the loader opens this file and no namesake from its search path.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  s->module = platform::SharedLibrary::open(ec ? path : absolute, nullptr);
  if (!s->module) return fail(error, "cannot load " + shown);
  const auto entry = reinterpret_cast<PluginEntry>(s->module->symbol(kPluginEntryName));
  if (!entry) return fail(error, shown + ": no tarv_train_plugin export");
  const PluginTable* table = entry(1);
  if (!table || table->size < kPluginTableSize || !table->create || !table->step)
    return fail(error, shown + ": the plugin table is incomplete or newer than this tarvelo");
  s->table = table;
  std::memcpy(&s->functions, table, kPluginTableSize);
  // Copied once, and bounded: the text is foreign memory.
  if (table->name)
    s->name.assign(table->name, ::strnlen(table->name, 255));
  else
    s->name = path.filename().string();
  s->host = make_host_table(*s);
  // Engine-file names reach plug-ins in lower case, as they reach the RTS DLLs.
  std::string wagon_name = wagon.name;
  for (char& c : wagon_name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  PluginCreateInfo info{sizeof(PluginCreateInfo), 0, wagon_name.c_str(), 1, 0, 0, wagon.mass};
  if (wagon.engine) {
    info.kind = wagon.engine->type == 1 ? 2 : 1;
    info.engine_count = wagon.engine->num_engines;
    info.axle_count = wagon.engine->num_axles;
  }
  s->instance = s->functions.create(&s->host, &info);
  if (!s->instance) return fail(error, s->name + ": create failed");
  s->last_output = PluginOutput{};
  return std::unique_ptr<NativeLocomotive>(new NativeLocomotive(std::move(s)));
}

}  // namespace tarvelo::trainplugin
