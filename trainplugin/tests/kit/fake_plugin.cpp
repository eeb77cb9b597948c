// A fake native train plug-in for the tests, built in variants from this one file:
//   FAKE_TABLE_SIZE   the table's size field (56 by default)
//   FAKE_NO_EXPORT    no tarv_train_plugin; FAKE_CREATE_FAILS: create gives null
//   FAKE_NO_DESTROY   no destroy; FAKE_LONG_NAME: a name of 300 letters, unterminated past them
// It pulls "pull" N (an engine parameter, 1000 by default) x the "THROTTLE" control (or the
// control the engine parameter "throttle_control" gives) while slower than "top_speed" m/s, and
// raises the pantographs that "pantographs" gives. At throttle 9 it goes wrong: infinity and NaN
// outputs, the throttle set past any notch count (12) and the "GAUGE" display set to NaN. It
// refuses every change of control 4, tells each arrived control and the first step's input as
// messages, and appends "destroy" to the file that TARVELO_FAKE_PLUGIN_LOG names when its
// instance ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tarvelo/trainplugin/plugin/plugin_interface.h"

using namespace tarvelo::trainplugin;

#ifndef FAKE_TABLE_SIZE
#define FAKE_TABLE_SIZE 56
#endif

namespace {

struct Instance {
  const HostTable* host;
  std::int32_t throttle;
  std::int32_t gauge;
  float pull;
  float top_speed;
  std::uint16_t pantographs;
  int steps;
};

PluginHandle create(const HostTable* host, const PluginCreateInfo* info) {
#ifdef FAKE_CREATE_FAILS
  (void)host, (void)info;
  return nullptr;
#else
  void* c = host->context;
  std::int32_t throttle = host->find_control(c, "THROTTLE");
  if (throttle < 0) throttle = static_cast<std::int32_t>(host->engine_parameter(c, "throttle_control", -1));
  const Instance made{host,
                      throttle,
                      host->find_display(c, "GAUGE"),
                      host->engine_parameter(c, "pull", 1000),
                      host->engine_parameter(c, "top_speed", INFINITY),
                      static_cast<std::uint16_t>(host->engine_parameter(c, "pantographs", 0)),
                      0};
#ifdef FAKE_NO_DESTROY
  // Nothing ever destroys this plug-in's instance: it lives as long as the library.
  static Instance kept;
  kept = made;
  Instance* self = &kept;
#else
  auto* self = new Instance(made);
#endif
  char line[160];
  std::snprintf(line, sizeof line, "made for %s kind %d throttle %d", info->wagon_name, info->kind,
                self->throttle);
  host->log(host->context, 1, line);
  host->log(host->context, 2, "a level-2 line");
  host->log(host->context, 2, nullptr);
  host->message(host->context, 0, nullptr);
  return self;
#endif
}

[[maybe_unused]] void destroy(PluginHandle handle) {
  if (const char* path = std::getenv("TARVELO_FAKE_PLUGIN_LOG"))
    if (FILE* f = std::fopen(path, "a")) std::fputs("destroy\n", f), std::fclose(f);
  delete static_cast<Instance*>(handle);
}

void step(PluginHandle handle, double, const PluginInput* in, PluginOutput* out) {
  auto* self = static_cast<Instance*>(handle);
  const HostTable* h = self->host;
  if (self->steps++ == 0) {
    char line[160];
    std::snprintf(line, sizeof line, "input time %.3f volts %.3f hz %.3f flags %u", in->time,
                  in->line_voltage, in->line_frequency, in->flags);
    h->message(h->context, 0, line);
  }
  const float throttle = h->get_control(h->context, self->throttle);
  out->force = std::fabs(in->speed) < self->top_speed ? self->pull * throttle : 0.0f;
  out->pantographs = self->pantographs;
  if (throttle == 9) {
    out->force = INFINITY;
    out->independent_target = NAN;
    h->set_control(h->context, self->throttle, 12);
    h->set_display(h->context, self->gauge, NAN, 3);
  }
}

std::int32_t can_switch(PluginHandle, std::uint32_t control, float, float) { return control == 4 ? 0 : 1; }

void switched(PluginHandle handle, std::uint32_t control, float previous) {
  const HostTable* h = static_cast<Instance*>(handle)->host;
  char line[80];
  std::snprintf(line, sizeof line, "switched %u from %.3f", control, previous);
  h->message(h->context, 0, line);
  h->push_sound_trigger(h->context, 1, static_cast<std::int32_t>(control));
  h->push_sound_trigger(h->context, 0, 100 + static_cast<std::int32_t>(control));
}

#ifdef FAKE_LONG_NAME
struct {
  char letters[300];
  char rest[4];
} long_name = {{}, {'x', 'y', 'z', 0}};
#endif

struct WideTable {
  PluginTable table;
  char tail[8];  // room for a table that says it is larger
};

[[maybe_unused]] WideTable make_table() {
  WideTable t{};
  t.table.size = FAKE_TABLE_SIZE;
#ifdef FAKE_LONG_NAME
  for (char& c : long_name.letters) c = 'n';
  t.table.name = long_name.letters;
#else
  t.table.name = "fake plugin";
#endif
  t.table.create = create;
#ifndef FAKE_NO_DESTROY
  t.table.destroy = destroy;
#endif
  t.table.step = step;
  t.table.can_switch = can_switch;
  t.table.switched = switched;
  return t;
}

}  // namespace

#ifndef FAKE_NO_EXPORT
extern "C" __attribute__((visibility("default"))) const PluginTable* tarv_train_plugin(std::int32_t version) {
  static const WideTable table = make_table();
  return version == 1 ? &table.table : nullptr;
}
#endif
