#pragma once
// The simulator's side of one set of RTS locomotive DLLs running in the DLL host.

#include <cstdint>
#include <vector>

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/dllhost/outputs.h>

namespace tarvelo::formats {
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {

class LegacyConsist {
 public:
  // The unit outputs of the last reply of requests 3, 4 and 8, one per unit of the host; shared
  // with the controllers, which read them only while `received` is set.
  struct Outputs {
    std::vector<dllhost::UnitOutput> units;
    bool received = false;
  };

  // One car of the consist as its owner describes it, in consist order.
  struct UnitInfo {
    const formats::WagonDefinition* wagon = nullptr;  // null when the car's file did not read
    core::VirtualPath file;                           // TRAINS/TRAINSET/<folder>/<file>.eng or .wag
    std::uint32_t car_uid = 0;
    std::uint32_t car_id = 0;
  };
};

}  // namespace tarvelo::trainplugin
