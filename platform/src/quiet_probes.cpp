#include "tarvelo/platform/quiet_probes.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

namespace tarvelo::platform {
namespace {

// The two libraries' handler types, as their headers declare them.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler);
using WaylandLogHandler = void (*)(const char* format, va_list arguments);
using WaylandSetHandler = void (*)(WaylandLogHandler);

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
void ignore_wayland_log(const char*, va_list) {}

// The library stays loaded for good, so the handler outlives every later load and unload of it
// by the library that really uses it.
template <typename Setter, typename Handler>
void set_handler(const char* library, const char* setter, Handler handler) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return;
  if (void* set = ::dlsym(handle, setter)) reinterpret_cast<Setter>(set)(handler);
}

}  // namespace

void quiet_sound_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_handler<AlsaSetHandler, AlsaErrorHandler>("libasound.so.2", "snd_lib_error_set_handler",
                                                  &ignore_alsa_error);
  });
}

void quiet_window_system_probe() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return;  // a session may be there: its messages count
    set_handler<WaylandSetHandler, WaylandLogHandler>("libwayland-client.so.0", "wl_log_set_handler_client",
                                                      &ignore_wayland_log);
  });
}

}  // namespace tarvelo::platform
