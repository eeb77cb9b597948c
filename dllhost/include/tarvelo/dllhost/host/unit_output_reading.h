#pragma once
// Helpers of the read-back of a unit's outputs.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::dllhost {

// Takes the triggers queued in an SMS object's ring, from its start on, and empties the ring.
void drain_sms_queue(std::uint8_t* sms, std::vector<std::uint16_t>& triggers);
// A DLL's text, read under the fault guard: empty when reading it faulted.
void copy_dll_text(const char16_t* text, std::u16string& out);

}  // namespace tarvelo::dllhost
