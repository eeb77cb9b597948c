/*
 * Answers the settings request: loads the named car, reads its DLL settings and puts them into one
 * summary line. What the reader logs goes out as note lines ahead of that answer.
 */
#include "settings_requests.h"

#include <tarvelo/trainplugin/utf16_text.h>

#include "probe_cars.h"
#include "probe_text.h"

namespace tarvelo::tools::dll_probe {

std::string settings(ProbeContext& c, const Fields& f) {
  // The request's own name is f[0], so two arguments make three fields.
  if (f.size() != 3) return "error usage: settings FOLDER FILE";
  std::string error;
  const ProbeCar car = load_car(*c.state.vfs, f[1], f[2], error);
  if (!car.wagon) return "error " + one_line(error);
  trainplugin::LegacyConsist::UnitInfo unit;
  // The unit only borrows the wagon; car owns it and has to outlive the read below.
  unit.wagon = car.wagon.get();
  unit.file = car.file;
  trainplugin::UnitDllSettings s;
  std::string log;
  trainplugin::read_dll_settings(s, *c.state.vfs, c.state.dll_folder, unit, c.state.route, c.state.sounds,
                                 log);
  for (const std::string& line : text_lines(log)) c.lines.push_back("note: " + line);
  const std::string path = s.dll_found ? one_line(trainplugin::utf16_to_utf8(s.dll_path)) : "-";
  // The sets figure counts the probe's shared sound state; the other figures come from this car's
  // settings.
  return "settings kind " + std::to_string(s.engine_kind) + " dll " + (s.dll_found ? "1" : "0") + " aux " +
         std::to_string(s.aux_libraries.size()) + "/" + std::to_string(s.aux_index.size()) + " cab " +
         (s.cab.parsed ? "1" : "0") + " switches " + std::to_string(s.cab.switches.size()) + " sets " +
         std::to_string(c.state.sounds.sets.size()) + " path " + path;
}

}  // namespace tarvelo::tools::dll_probe
