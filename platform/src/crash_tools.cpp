/*
 * Gathers a line of text in a fixed buffer and sends it out with plain write calls, and looks up
 * stack frames, modules and memory words. The appending calls return the line itself, so they
 * chain; what does not fit in the buffer is dropped, and write_to empties it for the next line.
 * prime_stack_capture belongs at start-up, so that the loading is over before a stack is captured
 * in a crash.
 */
#include "tarvelo/platform/crash_tools.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelo::platform {

SafeLine& SafeLine::text(const char* s) {
  if (!s) s = "(null)";
  while (*s && used_ < sizeof buffer_) buffer_[used_++] = *s++;
  return *this;
}

SafeLine& SafeLine::digits(std::uint64_t value, unsigned base, const char* alphabet, int min_digits) {
  // A 64-bit value has at most 20 decimal or 16 hex digits, so 24 places are enough; a larger
  // min_digits is cut to 24.
  char reversed[24];
  int n = 0;
  // Digits come out lowest first and are copied backwards: decimal(42, 4) stores 2, 4, 0, 0 and
  // appends 0042. The do loop gives zero its one digit.
  do {
    reversed[n++] = alphabet[value % base];
    value /= base;
  } while (value != 0 && n < static_cast<int>(sizeof reversed));
  while (n < min_digits && n < static_cast<int>(sizeof reversed)) reversed[n++] = '0';
  while (n > 0 && used_ < sizeof buffer_) buffer_[used_++] = reversed[--n];
  return *this;
}

SafeLine& SafeLine::hex(std::uint64_t value, int min_digits) {
  return digits(value, 16, "0123456789ABCDEF", min_digits);
}

SafeLine& SafeLine::lower_hex(std::uint64_t value, int min_digits) {
  return digits(value, 16, "0123456789abcdef", min_digits);
}

SafeLine& SafeLine::decimal(std::uint64_t value, int min_digits) {
  return digits(value, 10, "0123456789", min_digits);
}

SafeLine& SafeLine::pointer(std::uintptr_t value) {
  if (value == 0) return text("(nil)");
  return text("0x").lower_hex(value);
}

void SafeLine::write_to(int fd) {
  std::size_t at = 0;
  while (at < used_) {
    const ssize_t n = ::write(fd, buffer_ + at, used_ - at);
    // An interrupted write is tried again from the same place; any other failure drops the rest of
    // the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void prime_stack_capture() {
  // The first backtrace() loads libgcc_s with dlopen and malloc.
  void* frames[4];
  (void)::backtrace(frames, 4);
}

int capture_stack(void** frames, int max_frames) {
  return max_frames > 0 ? ::backtrace(frames, max_frames) : 0;
}

bool describe_address(std::uintptr_t address, AddressInfo& out) {
  Dl_info info{};
  out = AddressInfo{};
  if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname) return false;
  out.module = info.dli_fname;
  out.module_base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  out.symbol = info.dli_sname;
  out.symbol_address = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  // With no symbol at or below the address, the module alone is reported and the call still
  // succeeds.
  if (!out.symbol) out.symbol_address = 0;
  return true;
}

const char* file_name_of(const char* path) {
  if (!path) return "?";
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') name = p + 1;
  // A path that ends in a slash has no last part and is returned whole.
  return *name ? name : path;
}

bool read_own_word(std::uintptr_t address, std::uint64_t& word) {
  // The kernel checks the range and answers EFAULT instead of faulting.
  iovec local{&word, sizeof word};
  iovec remote{reinterpret_cast<void*>(address), sizeof word};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof word);
}

}  // namespace tarvelo::platform
