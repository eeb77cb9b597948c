// Installs the simulator's crash report and then crashes the way the first argument names:
//   read | write | overflow | throw | deep | threads | unloaded <library>
// "unloaded" prints the offset of the function it calls into the closed library first.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarvelo/platform/shared_library.h"
#include "tarvelo/viewer/shell/program/crash_handler.h"

extern "C" {
// Exported, not inlined: the crash report shows them by name.
__attribute__((noinline)) int probe_read(volatile int* p) { return *p; }
__attribute__((noinline)) void probe_write(volatile int* p) { *p = 1; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int probe_recurse(int depth) {
  volatile char pad[256];
  pad[0] = static_cast<char>(depth);
  return probe_recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop
__attribute__((noinline)) int probe_deep(int depth) {
  if (depth == 0) return probe_read(nullptr);
  return probe_deep(depth - 1) + 1;
}
}

int main(int argc, char** argv) {
  tarvelo::viewer::install_crash_handler();
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "read") return probe_read(nullptr);
  if (what == "write") probe_write(reinterpret_cast<volatile int*>(16));
  if (what == "overflow") return probe_recurse(0);
  if (what == "throw") throw std::runtime_error("nobody catches this");
  if (what == "deep") return probe_deep(60);
  if (what == "threads") {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([] { probe_read(nullptr); });
    for (std::thread& t : threads) t.join();
  }
  if (what == "unloaded" && argc > 2) {
    std::string error;
    auto library = tarvelo::platform::SharedLibrary::open(argv[2], &error);
    if (!library) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    auto* answer = reinterpret_cast<int (*)()>(library->symbol("crash_plugin_answer"));
    std::printf("offset 0x%lx\n",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(answer) - library->base()));
    std::fflush(stdout);
    library.reset();
    return answer();
  }
  return 0;
}
