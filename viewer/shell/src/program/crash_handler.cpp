#include "tarvelo/viewer/shell/program/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "tarvelo/platform/crash_tools.h"
#include "tarvelo/platform/shared_library.h"

namespace tarvelo::viewer {
namespace {

using platform::AddressInfo;
using platform::SafeLine;

constexpr int max_walk_frames = 48;
constexpr int max_stack_words = 2048;
constexpr int max_stack_lines = 24;

std::atomic<bool> reported{false};

void line_end(SafeLine& line) {
  line.text("\n");
  line.write_to(STDERR_FILENO);
}

void report_unloaded(std::uintptr_t address) {
  for (int slot = 0; slot < platform::unloaded_library_slots; ++slot) {
    platform::UnloadedLibrary library;
    if (!platform::unloaded_library(slot, library) || library.base == 0) continue;
    if (address < library.base || address - library.base >= library.size) continue;
    SafeLine line;
    line.text("  in ")
        .text(library.name)
        .text(", unloaded before the crash (+0x")
        .lower_hex(address - library.base)
        .text(")");
    line_end(line);
  }
}

// Symbols among the words on the stack: what the walk cannot reach past an unknown address.
void report_stack_words(std::uintptr_t stack_pointer) {
  int lines = 0;
  for (int i = 0; i < max_stack_words && lines < max_stack_lines; ++i) {
    std::uint64_t word = 0;
    if (!platform::read_own_word(stack_pointer + static_cast<std::uintptr_t>(i) * 8, word)) break;
    AddressInfo info;
    if (!platform::describe_address(static_cast<std::uintptr_t>(word), info) || !info.symbol) continue;
    SafeLine line;
    line.text("  stack +0x").lower_hex(static_cast<std::uint64_t>(i) * 8).text(": ").text(info.symbol);
    line.text(" +0x")
        .lower_hex(word - info.symbol_address)
        .text(" [")
        .text(platform::file_name_of(info.module))
        .text("]");
    line_end(line);
    ++lines;
  }
}

void report_frame(int number, std::uintptr_t address, bool return_address) {
  // A return address may lie just past the end of its call's function: look up the call itself.
  AddressInfo info;
  const bool known = platform::describe_address(return_address ? address - 1 : address, info);
  SafeLine line;
  line.text("  #").decimal(static_cast<std::uint64_t>(number), 2).text(" ");
  line.text(known && info.symbol ? info.symbol : "?");
  line.text(" +0x").lower_hex(known && info.symbol ? address - info.symbol_address : 0);
  line.text(" [").text(known ? platform::file_name_of(info.module) : "?").text("]");
  line_end(line);
}

void report_stack_walk(std::uintptr_t instruction) {
  // The unwinder reads the code at each address it steps to; at an unmapped one (a library that
  // is gone) it would fault inside this handler.
  std::uint64_t code[2];
  if (!platform::read_own_word(instruction, code[0]) || !platform::read_own_word(instruction + 8, code[1])) {
    report_frame(0, instruction, false);
    return;
  }
  // Captured inside the handler: the first frames are the handler's own, up to the faulting one.
  void* frames[max_walk_frames + 32];
  const int count = platform::capture_stack(frames, max_walk_frames + 32);
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<std::uintptr_t>(frames[i]) == instruction) {
      first = i;
      break;
    }
  }
  if (first < 0) {
    // The unwinder could not step into the faulting code: only its address is known.
    report_frame(0, instruction, false);
    return;
  }
  for (int i = first, n = 0; i < count && n < max_walk_frames; ++i, ++n)
    report_frame(n, reinterpret_cast<std::uintptr_t>(frames[i]), n > 0);
}

void on_fatal_signal(const platform::FaultContext& fault) { crash_filter(fault); }

}  // namespace

int crash_filter(const platform::FaultContext& fault) {
  if (reported.exchange(true)) return 0;
  SafeLine line;
  line.text("Tarvelo crashed: exception 0x").hex(static_cast<std::uint64_t>(fault.signal), 8).text(" at ");
  line.pointer(fault.instruction);
  line_end(line);
  if ((fault.signal == SIGSEGV || fault.signal == SIGBUS) && fault.from_kernel) {
    line.text("  ")
        .text(fault.write_access ? "writing" : "reading")
        .text(" address ")
        .pointer(fault.fault_address);
    line_end(line);
  }
  AddressInfo info;
  if (!platform::describe_address(fault.instruction, info)) {
    report_unloaded(fault.instruction);
    report_stack_words(fault.stack_pointer);
  }
  report_stack_walk(fault.instruction);
  return 0;
}

void install_crash_handler() { platform::install_fatal_signal_handler(on_fatal_signal); }

}  // namespace tarvelo::viewer
