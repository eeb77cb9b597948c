#pragma once
// The simulator's side of one set of RTS locomotive DLLs running in the DLL host.

#include <vector>

#include <tarvelo/dllhost/outputs.h>

namespace tarvelo::trainplugin {

class LegacyConsist {
 public:
  // The unit outputs of the last reply of requests 3, 4 and 8, one per unit of the host; shared
  // with the controllers, which read them only while `received` is set.
  struct Outputs {
    std::vector<dllhost::UnitOutput> units;
    bool received = false;
  };
};

}  // namespace tarvelo::trainplugin
