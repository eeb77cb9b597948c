/*
 * Reads the kinds of electric supply, the catenary types and the substations of a route. The three
 * lists are looked up separately, so their order in the file doesn't matter and a missing one just
 * stays empty. Each entry is built in full and then kept or dropped by its id. References between
 * the lists are stored as plain numbers and not resolved here.
 */
#include "electrification_fields.h"
#include "tarvelo/formats/route/electrification_file.h"
#include "tarvelo/formats/text/text_block_lookup.h"

namespace tarvelo::formats {
namespace {

using namespace electric;

template <class Read>
void each_child(const TextBlock* list, std::string_view name, Read read) {
  // find_file_block may give null for a list the file doesn't have; no entries are then read and
  // no error is set.
  if (!list) return;
  for (const TextBlock& c : list->children) {
    if (c.name == name) read(c);
  }
}

}  // namespace

ElectricSupplyTypes parse_electric_supply_types(std::string_view bytes) {
  ElectricSupplyTypes types;
  TextBlock root;
  if (!read_text_blocks(bytes, types.error, root)) return types;

  each_child(find_file_block(root, "electricsupplytypes"), "electricsupplytype", [&](const TextBlock& b) {
    ElectricSupplyType t;
    t.id = id_of(b);
    t.name = block_text(b.find_child("name"));
    t.colour = hex_field(b, "colour");
    t.voltage = real_field(b, "voltage");
    t.frequency = real_field(b, "frequency");
    t.voltage_drop = real_field(b, "voltagedrop");
    // A supply type needs a voltage as well as an id. The other two lists ask only for an id.
    if (t.id != 0 && t.voltage != 0) types.supply_types.push_back(std::move(t));
  });

  each_child(find_file_block(root, "catenarytypes"), "catenarytype", [&](const TextBlock& b) {
    CatenaryType t;
    t.id = id_of(b);
    t.name = block_text(b.find_child("name"));
    t.colour = hex_field(b, "colour");
    const TextBlock* position = b.find_child("position");
    // A missing position gives 0 for both numbers, since real returns its fallback for a null
    // block. The power decline of a substation works the same way.
    t.position = {real(position, 0), real(position, 1)};
    t.type = whole_field(b, "type");
    t.num_wires = whole_field(b, "numwires");
    t.burn_q = real_field(b, "burnq");
    if (t.id != 0) types.catenary_types.push_back(std::move(t));
  });

  each_child(find_file_block(root, "electricsubstations"), "electricsubstation", [&](const TextBlock& b) {
    ElectricSubstation s;
    s.id = id_of(b);
    s.name = block_text(b.find_child("name"));
    s.supply_type = whole_field(b, "electrotype");
    // An unreadable or absent position becomes a default RoutePosition, so the substation is kept
    // and its place can't be told from a real one with those values.
    s.position = read_route_position(b.find_child("position")).value_or(RoutePosition{});
    s.phase_num = whole_field(b, "phasenum");
    s.power = real_field(b, "power");
    s.voltage = real_field(b, "voltage");
    const TextBlock* decline = b.find_child("powerdecline");
    s.power_decline = {real(decline, 0), real(decline, 1)};
    if (s.id != 0) types.substations.push_back(std::move(s));
  });
  return types;
}

}  // namespace tarvelo::formats
