/*
 * Decides from the numbers in a DLL's version slots whether the host can serve it, and answers
 * with an empty text for yes or the reason for no. A DLL that reports adapter compliance is judged
 * by its version alone and is given the adapter numbers that later calls go by. Other DLLs must
 * agree with the host in the version and in each compared slot.
 */
#include "tarvelo/dllhost/host/dll_version_check.h"

#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

namespace {

// Slots 18 (a level) and 19 (a cell count) are not sizes.
constexpr std::uint32_t COMPARED_SLOTS[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21};

}  // namespace

// Collects all differences instead of stopping at the first, so one message shows the whole
// mismatch.
std::u16string check_dll_layout(const DllRecord& dll) {
  std::u16string text;
  const std::uint32_t version = dll.version_slots[SLOT_VERSION];
  if (version != HOST_TS_VERSION)
    text += u"TS_VERSION " + decimal(version) + u" (host " + decimal(HOST_TS_VERSION) + u"); ";
  for (std::uint32_t slot : COMPARED_SLOTS) {
    const VersionSlot& s = VERSION_SLOT_TABLE[slot];
    if (dll.version_slots[slot] != s.host_value)
      text += ascii(s.name) + u" " + decimal(dll.version_slots[slot]) + u" (host " + decimal(s.host_value) +
              u"); ";
  }
  return text;
}

std::u16string check_dll_version(DllRecord& dll) {
  // Cleared before the first return, so a DLL that is refused or checked again keeps no adapter
  // from an earlier check.
  dll.loco_adapter = dll.cabin_adapter = dll.signals_adapter = 0;
  const std::uint32_t version = dll.version_slots[SLOT_VERSION];
  if (version < OLDEST_TS_VERSION)
    return u"TS_VERSION " + decimal(version) + u" is older than RTS accepts (" + decimal(OLDEST_TS_VERSION) +
           u")";
  if (dll.version_slots[SLOT_COMPLIANCE] >= ADAPTER_COMPLIANT) {
    // An adapter-compliant DLL is served through the adapters of its version; sizes do not count.
    switch (version) {
      case 101:
        dll.loco_adapter = 1, dll.cabin_adapter = 1, dll.signals_adapter = 1;
        return {};
      case 102:
        dll.loco_adapter = 2, dll.cabin_adapter = 1, dll.signals_adapter = 1;
        return {};
      case 103:
        // loco_adapter stays 0 from the reset above: version 103 needs adapters only for the cabin
        // and the signals.
        dll.cabin_adapter = 1, dll.signals_adapter = 1;
        return {};
      case 104:
        return {};
      default:
        return u"TS_VERSION " + decimal(version) + u" has no adapters";
    }
  }
  const std::u16string differences = check_dll_layout(dll);
  if (differences.empty()) return {};
  return u"layout differs and the DLL is not adapter-compliant: " + differences;
}

}  // namespace tarvelo::dllhost
