#include "tarvelo/platform/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tarvelo::platform {
namespace {

// Each slot is guarded by a sequence number that is odd while it is written, so a reader in a
// signal handler can tell a torn copy without taking a lock.
struct Slot {
  std::atomic<std::uint32_t> sequence{0};
  UnloadedLibrary record;
};

Slot slots[unloaded_library_slots];
std::atomic<std::uint32_t> next_slot{0};
std::mutex writers;

void record_unload(std::uintptr_t base, std::uintptr_t size, const std::string& name) {
  if (size == 0) return;
  std::lock_guard<std::mutex> lock(writers);
  Slot& slot = slots[next_slot.fetch_add(1) % unloaded_library_slots];
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);
  slot.record.base = base;
  slot.record.size = size;
  std::memset(slot.record.name, 0, sizeof slot.record.name);
  std::memcpy(slot.record.name, name.data(), std::min(name.size(), sizeof slot.record.name - 1));
  slot.sequence.fetch_add(1, std::memory_order_release);
}

struct RangeSearch {
  std::uintptr_t load_bias = 0;
  const char* name = nullptr;
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  bool found = false;
};

int find_range(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<RangeSearch*>(data);
  if (info->dlpi_addr != search->load_bias || !info->dlpi_name ||
      std::strcmp(info->dlpi_name, search->name) != 0)
    return 0;
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    low = std::min<std::uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
    high = std::max<std::uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  if (high > low) {
    search->low = low;
    search->high = high;
    search->found = true;
  }
  return 1;
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path, std::string* error) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* text = ::dlerror();
      *error = text ? text : "cannot load " + path.string();
    }
    return nullptr;
  }
  std::uintptr_t base = 0, size = 0;
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
    RangeSearch search;
    search.load_bias = map->l_addr;
    search.name = map->l_name;
    ::dl_iterate_phdr(find_range, &search);
    if (search.found) {
      base = search.low;
      size = search.high - search.low;
    }
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path.filename().string(), base, size));
}

SharedLibrary::SharedLibrary(void* handle, std::string name, std::uintptr_t base, std::uintptr_t size)
    : handle_(handle), name_(std::move(name)), base_(base), size_(size) {}

SharedLibrary::~SharedLibrary() {
  // Recorded first: a thread that jumps into the library while it goes is reported with its name.
  record_unload(base_, size_, name_);
  ::dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

bool unloaded_library(int slot, UnloadedLibrary& out) {
  if (slot < 0 || slot >= unloaded_library_slots) return false;
  Slot& s = slots[slot];
  const std::uint32_t before = s.sequence.load(std::memory_order_acquire);
  if (before == 0 || (before & 1) != 0) return false;
  out.base = s.record.base;
  out.size = s.record.size;
  std::memcpy(out.name, s.record.name, sizeof out.name);
  // A read that changes nothing: its release half keeps the copy before it, as a fence would, in a
  // way the thread sanitizer follows.
  return s.sequence.fetch_add(0, std::memory_order_acq_rel) == before;
}

}  // namespace tarvelo::platform
