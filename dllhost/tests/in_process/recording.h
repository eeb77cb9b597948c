#pragma once
// The call log of the kit's fake DLLs while a test runs, and a consist whose units run them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "kit.h"
#include "tarvelo/dllhost/host/dll_session.h"

namespace tarvelo::dllhost::test {

class CallLog {
 public:
  CallLog() : log_("TARVELO_FAKE_DLL_LOG", path()) {}
  std::string path() const { return (folder_.path() / "calls").string(); }
  // The lines since the last call, without the DLLs' names for `plain`.
  std::vector<std::string> take(bool plain = true) {
    std::vector<std::string> lines;
    std::istringstream in(test_support::read_file(path()));
    for (std::string line; std::getline(in, line);) {
      if (line.find("DLLVersion") != std::string::npos || line.find("InitRTSLibrary") != std::string::npos)
        continue;
      if (plain && line.find(".dll ") != std::string::npos) line = line.substr(line.find(".dll ") + 5);
      lines.push_back(line);
    }
    std::filesystem::remove(path());
    return lines;
  }

 private:
  test_support::TempDir folder_{"tarvelo-dllhost-calls"};
  ScopedEnvironment log_;
};

inline UnitSettings dll_unit(std::uint8_t kind, const std::string& dll = "rts104.dll") {
  UnitSettings s;
  s.engine_kind = kind;
  if (!dll.empty()) s.dll_path = kit_dll(dll);
  return s;
}

inline void load_units(DllSession& session, std::vector<UnitSettings> units, std::uint8_t train_kind = 1) {
  LoadRequest request;
  request.train_kind = train_kind;
  request.units = std::move(units);
  std::vector<LoadedDll> reply;
  session.load(request, reply);
}

// A car record with its flags word (bit 0 reversed, 0x10000 and 0x20000 the links).
inline CarState car_flags(std::uint32_t packed) {
  CarState c{};
  c.packed = packed;
  return c;
}

}  // namespace tarvelo::dllhost::test
