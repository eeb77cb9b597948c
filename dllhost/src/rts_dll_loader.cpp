#include "tarvelo/dllhost/host/rts_dll_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/dll_version_check.h"
#include "tarvelo/dllhost/host/float_control.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/library_loader.h"

namespace tarvelo::dllhost {

namespace {

std::u16string search_directory;

// The path as an absolute file name, "." and ".." taken away, and found whatever its letter case.
std::string full_path(std::u16string_view path) {
  const std::filesystem::path requested(wide_to_utf8(path));
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(requested, ec);
  if (ec) return requested.string();
  return resolve_ignoring_case(absolute.lexically_normal().string());
}

bool refuse(DllRecord& dll, std::u16string text) {
  dll.switched_off = true;
  dll.error_text = std::move(text);
  return false;
}

template <class Fn>
Fn entry_point(void* module, const char* name) {
  return reinterpret_cast<Fn>(own_export(module, name));
}

}  // namespace

void set_dll_directory(std::u16string_view folder) {
  if (!folder.empty()) search_directory = folder;
}

const std::u16string& dll_search_directory() { return search_directory; }

void* host_module() {
  static void* const module = ::dlopen(nullptr, RTLD_NOW);
  return module;
}

bool load_rts_dll(DllRecord& dll, std::u16string_view path, std::u16string* export_names) {
  dll.path = path;
  if (path.empty()) return refuse(dll, u"LoadLibrary: no file name");
  std::string error;
  dll.module = open_library(full_path(path), wide_to_utf8(search_directory), &error);
  if (dll.module == nullptr) return refuse(dll, u"LoadLibrary: " + utf8_to_wide(error));

  struct Entry {
    const char* name;
    void** slot;
  };
  const Entry entries[] = {
      {"_Init", reinterpret_cast<void**>(&dll.init)},
      {"_Run", reinterpret_cast<void**>(&dll.run)},
      {"_ChangeLoco", reinterpret_cast<void**>(&dll.change_loco)},
      {"_LostMaster", reinterpret_cast<void**>(&dll.lost_master)},
      {"_CanWorkWith", reinterpret_cast<void**>(&dll.can_work_with)},
      {"_CanSwitch", reinterpret_cast<void**>(&dll.can_switch)},
      {"_Switched", reinterpret_cast<void**>(&dll.switched)},
      {"_ALSN", reinterpret_cast<void**>(&dll.alsn)},
      {"_SpeedLimit", reinterpret_cast<void**>(&dll.speed_limit)},
  };
  for (const Entry& e : entries) {
    *e.slot = own_export(dll.module, e.name);
    if (*e.slot && export_names) {
      if (!export_names->empty()) *export_names += u' ';
      *export_names += ascii(e.name + 1);
    }
  }

  const auto version = entry_point<DllVersionFn>(dll.module, "_DLLVersion");
  if (own_export(dll.module, "_InitRTSLibrary") == nullptr)
    return refuse(dll, u"no _InitRTSLibrary export: not an RTS DLL");
  if (version == nullptr) return refuse(dll, u"no _DLLVersion export");
  for (std::uint32_t slot = 1; slot < VERSION_SLOTS; ++slot) {
    const std::uint32_t code = guarded_dll_call(DllVersionCall{version, slot, &dll.version_slots[slot]});
    if (code != 0) return refuse(dll, u"DLLVersion(" + decimal(slot) + u") crashed: " + code_text(code));
  }
  return true;
}

bool init_rts_library(DllSession& session, DllRecord& dll) {
  const auto init = entry_point<InitRtsLibraryFn>(dll.module, "_InitRTSLibrary");
  if (init == nullptr) return refuse(dll, u"no _InitRTSLibrary export: not an RTS DLL");
  set_dll_float_control();
  bool result = false;
  const std::uint32_t code = guarded_dll_call(InitRtsLibraryCall{init, host_module(), &dll, &result});
  session.write_back_adapted();
  if (code != 0) {
    session.report_dll_crash(dll, u"InitRTSLibrary", code);
    return false;
  }
  dll.init_ok = result;
  if (result) return true;
  refuse(dll, u"InitRTSLibrary returned false (host functions missing?)");
  session.append_text(u"DLL " + dll.path + u": " + dll.error_text);
  return false;
}

DllRecord* DllSession::get_or_load_dll(std::u16string_view path) {
  for (const auto& d : impl_->dlls)
    if (equal_ignoring_case(d->path, path)) return d->switched_off ? nullptr : d.get();
  // In the list before anything can fail, so a failure is never tried again.
  impl_->dlls.push_back(std::make_unique<DllRecord>());
  DllRecord& dll = *impl_->dlls.back();
  if (!load_rts_dll(dll, path)) {
    append_text(u"DLL " + std::u16string(path) + u": " + dll.error_text);
    return nullptr;
  }
  if (std::u16string refusal = check_dll_version(dll); !refusal.empty()) {
    refuse(dll, std::move(refusal));
    append_text(u"DLL " + std::u16string(path) + u": " + dll.error_text);
    return nullptr;
  }
  return init_rts_library(*this, dll) ? &dll : nullptr;
}

void add_loaded_dll_entry(std::vector<LoadedDll>& reply, DllSession& session, std::u16string_view name) {
  if (name.empty()) return;
  for (const LoadedDll& entry : reply)
    if (entry.name == name) return;
  LoadedDll entry;
  entry.name = name;
  entry.status = session.get_or_load_dll(name) ? 0 : -1;
  if (const DllRecord* dll = session.find_dll(name))
    std::copy(dll->version_slots.begin(), dll->version_slots.end(), entry.info.slots);
  reply.push_back(std::move(entry));
}

}  // namespace tarvelo::dllhost
