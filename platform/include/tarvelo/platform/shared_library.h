#pragma once
// Shared libraries loaded at run time (dlopen), with a record of the address ranges of those that
// were closed, so a crash report can name a library that code still jumped into after it was gone.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tarvelo::platform {

class SharedLibrary {
 public:
  // The loaded library, or null with the loader's message.
  static std::unique_ptr<SharedLibrary> open(const std::filesystem::path& path, std::string* error);
  // Records the library's range as unloaded, then closes it.
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* symbol(const char* name) const;
  // The lowest mapped address of the library and the length of its loaded segments; 0 when unknown.
  std::uintptr_t base() const { return base_; }
  std::uintptr_t size() const { return size_; }

 private:
  SharedLibrary(void* handle, std::string name, std::uintptr_t base, std::uintptr_t size);
  void* handle_;
  std::string name_;
  std::uintptr_t base_;
  std::uintptr_t size_;
};

// One closed library as recorded at its close; the name is its file name without folders.
struct UnloadedLibrary {
  std::uintptr_t base = 0;
  std::uintptr_t size = 0;
  char name[260] = {};
};

// How many records can be asked for (the most recent closes, at most this many).
inline constexpr int unloaded_library_slots = 64;

// Copies record `slot` (0 .. unloaded_library_slots - 1); false for an empty slot or one being
// written. Safe in a signal handler: no lock, no allocation.
bool unloaded_library(int slot, UnloadedLibrary& out);

}  // namespace tarvelo::platform
