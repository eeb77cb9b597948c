// The probe's requests, by their first word.
#include "consist_requests.h"
#include "dll_probe_answer.h"
#include "plugin_requests.h"
#include "probe_text.h"
#include "settings_requests.h"

namespace tarvelo::tools::dll_probe {
namespace {

// Every request the probe answers.
constexpr ProbeRequest kRequests[] = {
    // A car's DLL settings.
    {"settings", settings},
    // A consist whose DLLs drive its trains.
    {"consist", consist},
    {"enter", enter},
    {"step", step},
    {"output", output},
    {"control", control},
    {"can", can},
    {"car", car},
    {"layout", layout},
    {"status", status},
    {"log", log},
    // A native train plug-in.
    {"plugin", plugin},
    {"pset", pset},
    {"pstep", pstep},
    {"pcontrol", pcontrol},
    {"ptake", ptake},
    {"pdrop", pdrop},
};

}  // namespace

std::vector<std::string> answer(ProbeState& state, std::string_view line) {
  std::vector<std::string> lines;
  const Fields f = split_fields(line);
  std::string reply = "error unknown request " + (f.empty() ? std::string() : std::string(f[0]));
  if (f.empty()) reply = "error empty request";
  ProbeContext context{state, lines, line};
  for (const ProbeRequest& request : kRequests)
    if (!f.empty() && request.word == f[0]) {
      reply = request.answer(context, f);
      break;
    }
  lines.push_back(one_line(reply));
  return lines;
}

}  // namespace tarvelo::tools::dll_probe
