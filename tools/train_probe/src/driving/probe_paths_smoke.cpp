/*
 * Passes a path save on to the view and lists the route's paths and the smoke sources, each
 * request giving one line. Paths are parted by tabs, smoke sources by blanks with slashes between
 * their values.
 */
#include "driving/probe_paths_smoke.h"

#include <cstdio>
#include <vector>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

namespace tarvelo::tools::train_probe {

std::string savepath(ProbeContext& c, const Fields& f) {
  const auto id = f.size() >= 2 ? read_u64(f[1]) : std::nullopt;
  // The name may be left out, and the view then gets an empty one. A request with no id fails here
  // too, as the id stays empty.
  if (!id || f.size() > 3) return "error usage: savepath ID NAME";
  return done(c.view.save_path(*id, f.size() == 3 ? std::string(f[2]) : std::string()));
}

// Tab-separated: names may hold blanks.
std::string paths(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: paths";
  std::string line = "paths " + std::to_string(c.view.paths.route().size());
  for (const formats::TrackPath& path : c.view.paths.route()) line += "\t" + path.name;
  return line;
}

std::string smoke(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: smoke";
  // A new list for each request means that only sources from this call are printed.
  std::vector<viewer::SmokeSource> sources;
  c.view.update_exhaust_smoke(sources);
  std::string line = "smoke " + std::to_string(sources.size());
  for (const viewer::SmokeSource& s : sources) {
    char colour[16];
    // Leading zeros keep the colour eight digits wide: 255 prints as 000000FF.
    std::snprintf(colour, sizeof colour, "%08X", static_cast<unsigned>(s.colour));
    line += " " + std::to_string(s.id) + "/" + fixed3(s.position.x) + "/" + fixed3(s.position.y) + "/" +
            fixed3(s.position.z) + "/" + fixed3(s.rate) + "/" + fixed3(s.magnitude) + "/" + colour + "/" +
            s.texture.text;
  }
  return line;
}

}  // namespace tarvelo::tools::train_probe
