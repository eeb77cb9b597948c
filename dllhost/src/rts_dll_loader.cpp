/*
 * Opens RTS DLLs, finds their exports and brings them to a usable state. load_rts_dll opens the
 * library, fills the record's function pointers and asks for its version slots; init_rts_library
 * then runs the DLL's own set-up. get_or_load_dll joins these steps with the version check between
 * them and keeps one record per path, failures included. A failing step goes through refuse or the
 * guarded call, which switch the record off, so later requests get null without a new attempt.
 */
#include "tarvelo/dllhost/host/rts_dll_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "dll_calls.h"
#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/dll_version_check.h"
#include "tarvelo/dllhost/host/float_control.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/image_kind.h"
#include "tarvelo/dllhost/host/library_loader.h"
#include "tarvelo/dllhost/host/windows_loader.h"

namespace tarvelo::dllhost {

namespace {

// One value for the whole process, read at each opening of a library; a change affects later loads
// only.
std::u16string search_directory;

// The path as an absolute file name, "." and ".." taken away, and found whatever its letter case.
std::string full_path(std::u16string_view path) {
  const std::filesystem::path requested(wide_to_utf8(path));
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(requested, ec);
  // Without an absolute form the path is used as it was given, with no search for another letter
  // case.
  if (ec) return requested.string();
  return resolve_ignoring_case(absolute.lexically_normal().string());
}

// Returns false in every case, so that a caller can switch the DLL off, store the reason and leave
// in one statement.
bool refuse(DllRecord& dll, std::u16string text) {
  dll.switched_off = true;
  dll.error_text = std::move(text);
  return false;
}

// The export `name` whose arguments take `argument_bytes` bytes.
void* find_export(const DllRecord& dll, const char* name, unsigned argument_bytes) {
#ifdef TARVELO_DLLHOST_WINE
  if (dll.windows_module) return windows_export(dll.module, name, argument_bytes);
#else
  (void)argument_bytes;
#endif
  return own_export(dll.module, name);
}

#ifdef TARVELO_DLLHOST_WINE
// The program's own shared object, where the stand-ins find the exports by dlsym.
void* own_object() {
  static void* const handle = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&own_object), &info) == 0 || info.dli_fname == nullptr)
      return ::dlopen(nullptr, RTLD_NOW);
    // RTLD_NOLOAD gives a handle to the object that is already loaded and never brings in a second
    // copy. When dladdr cannot name that object, the main program's handle serves instead.
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  }();
  return handle;
}
#endif

// Opens the library by its kind; false with the reason in `error`.
bool open_dll(DllRecord& dll, const std::string& file, std::u16string& error) {
#ifdef TARVELO_DLLHOST_WINE
  const ImageCheck image = check_image(file);
  if (image.kind == ImageKind::other) {
    error = image.problem;
    return false;
  }
  if (image.kind == ImageKind::windows_i386) {
    // find_export and host_module_for choose their way by this flag, so it has to be right before
    // the first export is looked up.
    dll.windows_module = true;
    dll.module = load_windows_library(file, wide_to_utf8(search_directory), &error);
    return dll.module != nullptr;
  }
#endif
  std::string text;
  dll.module = open_library(file, wide_to_utf8(search_directory), &text);
  if (dll.module == nullptr) error = utf8_to_wide(text);
  return dll.module != nullptr;
}

}  // namespace

void set_dll_directory(std::u16string_view folder) {
  // An empty folder keeps the one set before.
  if (folder.empty()) return;
  search_directory = folder;
#ifdef TARVELO_DLLHOST_WINE
  set_windows_dll_directory(wide_to_utf8(folder));
#endif
}

const std::u16string& dll_search_directory() { return search_directory; }

void* host_module() {
#ifdef TARVELO_DLLHOST_WINE
  return own_object();
#else
  static void* const module = ::dlopen(nullptr, RTLD_NOW);
  return module;
#endif
}

// The module handed to a DLL must be of the DLL's own kind, since that is where it looks up the
// host's functions.
void* host_module_for(const DllRecord& dll) {
#ifdef TARVELO_DLLHOST_WINE
  if (dll.windows_module) return windows_host_module();
#endif
  (void)dll;
  return host_module();
}

bool load_rts_dll(DllRecord& dll, std::u16string_view path, std::u16string* export_names) {
  // Stored before anything can fail, so that get_or_load_dll recognises a failed path the next
  // time.
  dll.path = path;
  if (path.empty()) return refuse(dll, u"LoadLibrary: no file name");
  // The state that loads it names its calls, the load too: its start-up code (DllMain) runs there.
  DllSession* session = DllSession::current();
  std::u16string error;
  if (session) session->begin_call(dll, u"DllMain");
  const bool opened = open_dll(dll, full_path(path), error);
  // Closes the named call after a failed opening too, before the early return.
  if (session) session->end_call();
  if (!opened) return refuse(dll, u"LoadLibrary: " + error);

  struct Entry {
    const char* name;
    void** slot;
    unsigned argument_bytes;
  };
  // The byte counts matter for Windows modules alone; 20 is the size of five 32-bit arguments.
  const Entry entries[] = {
      {"_Init", reinterpret_cast<void**>(&dll.init), 20},
      {"_Run", reinterpret_cast<void**>(&dll.run), 20},
      {"_ChangeLoco", reinterpret_cast<void**>(&dll.change_loco), 12},
      {"_LostMaster", reinterpret_cast<void**>(&dll.lost_master), 12},
      {"_CanWorkWith", reinterpret_cast<void**>(&dll.can_work_with), 8},
      {"_CanSwitch", reinterpret_cast<void**>(&dll.can_switch), 16},
      {"_Switched", reinterpret_cast<void**>(&dll.switched), 16},
      {"_ALSN", reinterpret_cast<void**>(&dll.alsn), 44},
      {"_SpeedLimit", reinterpret_cast<void**>(&dll.speed_limit), 40},
  };
  // None of these exports is required here: a missing one leaves its pointer null.
  for (const Entry& e : entries) {
    *e.slot = find_export(dll, e.name, e.argument_bytes);
    // The names are joined by spaces without their leading underscore: "_Init" and "_Run" give
    // "Init Run".
    if (*e.slot && export_names) {
      if (!export_names->empty()) *export_names += u' ';
      *export_names += ascii(e.name + 1);
    }
  }

  const auto version = reinterpret_cast<DllVersionFn>(find_export(dll, "_DLLVersion", 4));
  dll.init_rts_library = reinterpret_cast<InitRtsLibraryFn>(find_export(dll, "_InitRTSLibrary", 8));
  // Tested before the version export, so a library with neither is reported as not an RTS DLL, the
  // wording by which the probe sorts it.
  if (dll.init_rts_library == nullptr) return refuse(dll, u"no _InitRTSLibrary export: not an RTS DLL");
  if (version == nullptr) return refuse(dll, u"no _DLLVersion export");
  // Slot 0 is never asked for and keeps its initial value. A crash in any slot refuses the whole
  // DLL.
  for (std::uint32_t slot = 1; slot < VERSION_SLOTS; ++slot) {
    const std::u16string entry = u"DLLVersion(" + decimal(slot) + u")";
    const DllVersionCall call{version, slot, &dll.version_slots[slot]};
    // With a session the call is recorded under its name; without one it is guarded just the same.
    const std::uint32_t code = session ? named_dll_call(*session, dll, entry, call) : guarded_dll_call(call);
    if (code != 0) return refuse(dll, entry + u" crashed: " + code_text(code));
  }
  return true;
}

bool init_rts_library(DllSession& session, DllRecord& dll) {
  const InitRtsLibraryFn init = dll.init_rts_library;
  if (init == nullptr) return refuse(dll, u"no _InitRTSLibrary export: not an RTS DLL");
  // Set before the call, so that the DLL's code runs under this setting from its first
  // instruction.
  set_dll_float_control();
  bool result = false;
  // A fault is reported as a crash, which switches the DLL off.
  if (!call_dll(session, dll, u"InitRTSLibrary",
                InitRtsLibraryCall{init, host_module_for(dll), &dll, &result}))
    return false;
  dll.init_ok = result;
  if (result) return true;
  // A false result switches the DLL off just as a crash does, but the reason has to be stored and
  // written here.
  refuse(dll, u"InitRTSLibrary returned false (host functions missing?)");
  session.append_text(u"DLL " + dll.path + u": " + dll.error_text);
  return false;
}

DllRecord* DllSession::get_or_load_dll(std::u16string_view path) {
  // Paths are compared without regard to case. A record that was switched off, at loading or
  // later, gives null instead of another load.
  for (const auto& d : impl_->dlls)
    if (equal_ignoring_case(d->path, path)) return d->switched_off ? nullptr : d.get();
  // In the list before anything can fail, so a failure is never tried again.
  impl_->dlls.push_back(std::make_unique<DllRecord>());
  // The records are allocated one by one, so this reference stays valid when the list grows.
  DllRecord& dll = *impl_->dlls.back();
  if (!load_rts_dll(dll, path)) {
    append_text(u"DLL " + std::u16string(path) + u": " + dll.error_text);
    return nullptr;
  }
  // Comes before the set-up, so a DLL of an unsuitable version never has its InitRTSLibrary called
  // from here.
  if (std::u16string refusal = check_dll_version(dll); !refusal.empty()) {
    refuse(dll, std::move(refusal));
    append_text(u"DLL " + std::u16string(path) + u": " + dll.error_text);
    return nullptr;
  }
  return init_rts_library(*this, dll) ? &dll : nullptr;
}

// Adds one entry per distinct name and loads the DLL if need be. Names are compared exactly here
// but without case in get_or_load_dll, so "A.dll" and "a.dll" give two entries that share one
// record.
void add_loaded_dll_entry(std::vector<LoadedDll>& reply, DllSession& session, std::u16string_view name) {
  if (name.empty()) return;
  for (const LoadedDll& entry : reply)
    if (entry.name == name) return;
  LoadedDll entry;
  entry.name = name;
  entry.status = session.get_or_load_dll(name) ? 0 : -1;
  // Does not depend on the status, so an entry with -1 can still carry version slots.
  if (const DllRecord* dll = session.find_dll(name))
    std::copy(dll->version_slots.begin(), dll->version_slots.end(), entry.info.slots);
  reply.push_back(std::move(entry));
}

}  // namespace tarvelo::dllhost
