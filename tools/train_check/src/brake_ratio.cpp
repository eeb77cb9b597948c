/*
 * Tabulates, for each engine file of the given folders, how its brake force compares with its
 * weight and whether that would lock the wheels on dry or wet rails. Folder names are first
 * reduced to a bare TRAINSET folder, then each engine is loaded and its share worked out twice, as
 * the file states it and with the shoe's limit applied. slide_word turns both shares into the
 * verdicts of the last two columns.
 */
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/trains/car_equipment.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/train_check.h"

#include <algorithm>
#include <ostream>

namespace tarvelo::tools {

std::string trainset_folder_name(std::string_view given) {
  std::string name(given);
  std::replace(name.begin(), name.end(), '\\', '/');
  while (name.ends_with('/')) name.pop_back();
  constexpr std::string_view prefix = "trains/trainset/";
  // The trailing slash is already gone, so a bare "TRAINS/TRAINSET/" is 15 characters against the
  // prefix's 16, keeps its slash and ends up empty. "Trains\TrainSet\ABC\" becomes "ABC".
  if (name.size() > prefix.size() &&
      core::to_lower_utf8(std::string_view(name).substr(0, prefix.size())) == prefix)
    name.erase(0, prefix.size());
  // Only a single folder name: anything with a slash left names no folder of TRAINSET.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return name;
}

const char* slide_word(float value, float adhesion) { return value > adhesion ? "slides" : "holds"; }

int brake_ratio_table(const core::Vfs& vfs, const std::vector<std::string>& folders, std::ostream& out) {
  out << printf_text("%-34s %6s %8s %6s %-9s %6s %6s  %-15s %s\n", "engine", "t", "F kN", "F/W", "shoes",
                     "stop", "limit", "as is: dry/wet", "limited: dry/wet");
  const float dry = simulation::adhesion_at_speed(0);
  const float wet = simulation::adhesion_factor(2) * dry;
  for (const std::string& given : folders) {
    const std::string folder = trainset_folder_name(given);
    const std::optional<core::VirtualPath> path =
        folder.empty() ? std::nullopt : core::VirtualPath::parse("TRAINS/TRAINSET/" + folder);
    // A name that finds nothing says so, rather than leaving the table empty without a word.
    if (!path || !vfs.is_directory(*path)) {
      out << printf_text(
          "no TRAINSET folder %s: give a folder of TRAINS/TRAINSET, by its name or as "
          "TRAINS/TRAINSET/<folder>\n",
          given.c_str());
      continue;
    }
    for (const core::VfsListEntry& entry : vfs.list(*path)) {
      if (entry.is_directory) continue;
      const std::string_view name = entry.path.file_name();
      // Five characters at least, so that a file called just ".eng" gives no empty stem.
      if (name.size() < 5 || core::to_lower_utf8(name.substr(name.size() - 4)) != ".eng") continue;
      const std::string stem(name.substr(0, name.size() - 4));
      const formats::WagonDefinition wagon = formats::load_rolling_stock_file(vfs, folder, stem, true);
      // Written as a negation so that a NaN mass is skipped too; the mass is a divisor below.
      if (!wagon.error.empty() || !(wagon.mass > 0)) continue;
      const formats::BrakeEquipment& b = wagon.brakes;
      const bool own_force = b.tarv_brake_force > 0;
      const float force = own_force ? b.tarv_brake_force : b.max_brake_force;
      // Weight is taken as mass times 10: 480 kN on 80 t gives 480000 / 800000 = 0.6.
      const float per_weight = force / (wagon.mass * 10);
      const float p = b.cylinder_pressure_for_max_force;
      // Scales the force to a cylinder at 3.8, by at most half as much again: a full-force
      // pressure of 5 gives 0.76, 2 gives 1.9 cut to 1.5, and zero or less leaves the force
      // unscaled.
      const float k = p > 0 ? std::min(1.5f, 3.8f / p) : 1.0f;
      const uint8_t kind = simulation::CarType::shoe_kind(wagon);
      const float r0 = simulation::shoe_friction_ratio(kind, 0, k);
      const float stop = r0 * k * per_weight;
      // An engine with its own force, starred in the table, keeps its whole share; for the others
      // the shoe kind's base is the ceiling.
      const float base = own_force ? per_weight : std::min(simulation::shoe_friction_base(kind), per_weight);
      const float limit = r0 * base * k;
      const std::string as_is = std::string(slide_word(stop, dry)) + "/" + slide_word(stop, wet);
      const std::string limited = std::string(slide_word(limit, dry)) + "/" + slide_word(limit, wet);
      out << printf_text("%-34s %6.1f %7.1f%s %6.3f %-9s %6.3f %6.3f  %-15s %s\n",
                         (folder + "/" + stem).c_str(), wagon.mass / 1000, force / 1000,
                         own_force ? "*" : " ", per_weight,
                         formats::brake_shoe_kind_name(formats::BrakeShoeKind(kind)), stop, limit,
                         as_is.c_str(), limited.c_str());
    }
  }
  return 0;
}

}  // namespace tarvelo::tools
