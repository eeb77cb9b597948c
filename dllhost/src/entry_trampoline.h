#pragma once
// Calls a DLL entry point with its arguments as 32-bit words on a stack aligned to 16 bytes, and
// takes the stack pointer back from the frame afterwards: so the C calling convention (the caller
// removes the arguments) and the standard one (the callee does, as exports decorated "@N" do) both
// return to a sound stack.

#include <cstdint>

namespace tarvelo::dllhost {

extern "C" std::uint32_t tarvelo_call_entry(const void* entry, const std::uint32_t* words,
                                            std::uint32_t count);

}  // namespace tarvelo::dllhost
