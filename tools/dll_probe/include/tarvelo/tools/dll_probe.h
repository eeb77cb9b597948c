#pragma once
// tarvelo-dll-probe: a car's DLL settings, the consists of RTS DLLs in the DLL host and native
// train plug-ins behind a line protocol, for scripts and tests in any language. Each request line
// gets one answer line; the notes and log lines that it brought come before it.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo::tools {

inline constexpr int kDllProbeOk = 0;
inline constexpr int kDllProbeLoadFailed = 1;
inline constexpr int kDllProbeUsage = 2;

// args: [--host PATH] ROOT ROUTE.
int run_dll_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace tarvelo::tools
