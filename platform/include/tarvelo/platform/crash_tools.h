#pragma once
// What a crash report may use inside a signal handler: a line built in a fixed buffer and written
// with write(2), the return addresses of the stack (backtrace(3), loaded before the crash), the
// module and symbol of an address (dladdr) and words of our own memory read without faulting
// (process_vm_readv). None of them allocates.

#include <cstddef>
#include <cstdint>

namespace tarvelo::platform {

// Longer lines are cut.
class SafeLine {
 public:
  SafeLine& text(const char* s);
  // Hexadecimal digits, upper case, at least `min_digits` of them.
  SafeLine& hex(std::uint64_t value, int min_digits = 1);
  SafeLine& lower_hex(std::uint64_t value, int min_digits = 1);
  SafeLine& decimal(std::uint64_t value, int min_digits = 1);
  // As printf's %p prints it: "0x" and lower-case digits, "(nil)" for 0.
  SafeLine& pointer(std::uintptr_t value);
  // Writes the line to the descriptor and empties it.
  void write_to(int fd);

 private:
  SafeLine& digits(std::uint64_t value, unsigned base, const char* alphabet, int min_digits);
  char buffer_[1024];
  std::size_t used_ = 0;
};

// Loads the unwinder so that later calls neither allocate nor take the loader's lock.
void prime_stack_capture();
// Return addresses of the calling thread, innermost first; the count.
int capture_stack(void** frames, int max_frames);

struct AddressInfo {
  const char* module = nullptr;  // the module's path as the loader knows it
  std::uintptr_t module_base = 0;
  const char* symbol = nullptr;  // null when no symbol covers the address
  std::uintptr_t symbol_address = 0;
};

// False when the address lies in no loaded module.
bool describe_address(std::uintptr_t address, AddressInfo& out);
// The last path component of a module path ("?" for null).
const char* file_name_of(const char* path);

// One 8-byte word of our own memory; false when it cannot be read.
bool read_own_word(std::uintptr_t address, std::uint64_t& word);

}  // namespace tarvelo::platform
