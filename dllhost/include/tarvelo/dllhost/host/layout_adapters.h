#pragma once
// The objects as a DLL of an older interface version must see them. A DLL of TS_VERSION 102 lacks
// the host's four LOCO bytes at 384, one of 101 also those at 476, and both know a CABIN without
// the four bytes at 136. Such a DLL gets a copy built for the call; the copy is written back into
// the host's object right after the call (the first 12 LOCO bytes never), so it is never stale.

#include <cstdint>

#include "tarvelo/dllhost/host/dll_record.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/unit_record.h"

namespace tarvelo::dllhost {

// The unit's own LOCO object, or its copy for the DLL's loco adapter.
std::uint8_t* adapt_loco(DllSession& session, UnitRecord& unit, const DllRecord* dll);
// The unit's own CABIN object, or its copy for a DLL with the cabin adapter; null without a cab.
std::uint8_t* adapt_cabin(DllSession& session, UnitRecord& unit, const DllRecord* dll);

// The length of the unit's LOCO object: 520 for an electric, 516 for a diesel, 388 for a wagon.
std::uint32_t loco_length(const UnitRecord& unit);

}  // namespace tarvelo::dllhost
