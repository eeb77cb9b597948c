/*
 * Reads the database of electric sections and of the track nodes they supply. Each section carries
 * its power sources, and each node carries groups of electricity and catenary values. Records that
 * lack an id or hold no usable content are dropped, so later code gets only entries with a nonzero
 * key. Ids are not checked against the supply types, which come from another file.
 */
#include "electrification_fields.h"
#include "tarvelo/formats/route/electrification_file.h"
#include "tarvelo/formats/text/text_block_lookup.h"

namespace tarvelo::formats {
namespace {

using namespace electric;

// Sources up to the first without a substation.
std::vector<PowerSource> read_sources(const TextBlock* list) {
  std::vector<PowerSource> sources;
  if (!list) return sources;
  for (const TextBlock& b : list->children) {
    // A child of another name is skipped, but a power source without a substation ends the whole
    // list. With substations 4, 0 and 7 only the first source is kept.
    if (b.name != "powersource") continue;
    const TextBlock* substation = b.find_child("substation");
    if (!substation || substation->values.empty()) break;
    PowerSource s;
    s.substation = whole(substation);
    if (s.substation == 0) break;
    s.phase = whole_field(b, "phase");
    s.active = whole_field(b, "active");
    s.feeder_pos = read_route_position(b.find_child("feederpos"));
    s.use_substation_pos = atoi_of(b.find_child("usesubstationpos")) != 0;
    s.feeder_q = real(b.find_child("feederq"), 0, 100);
    sources.push_back(std::move(s));
  }
  return sources;
}

ElectricSection read_section(const TextBlock& b) {
  ElectricSection section;
  section.id = id_of(b);
  section.name = block_text(b.find_child("name"));
  section.basic_catenary_type = whole_field(b, "basiccatenarytype");
  section.sources = read_sources(b.find_child("powersources"));
  const TextBlock* current = b.find_child("currentsource");
  if (current && !current->values.empty()) {
    // The index counts the sources kept by read_sources, so the sources must be read first. An
    // index outside that list is ignored, and the active flags then stay as the file gave them.
    const int32_t index = atoi_of(current);
    if (index >= 0 && size_t(index) < section.sources.size()) {
      section.current_source = index;
      for (size_t i = 0; i < section.sources.size(); ++i) {
        uint32_t& active = section.sources[i].active;
        // Rewrites the low two bits and keeps the rest: bit 1 is set on each source, bit 0 only on
        // the current one. With a value of 5 the current source becomes 7 and another becomes 6.
        active = (active & ~3u) | 2u | (i == size_t(index) ? 1u : 0u);
      }
    }
  }
  return section;
}

NodeElectrification read_node(const TextBlock& b) {
  NodeElectrification node;
  node.node = whole(&b);
  if (const TextBlock* e = b.find_child("electricity")) {
    const uint32_t n = whole(e);
    // Value 0 is the number of groups, and group i fills values 3i+1 to 3i+3. The size test
    // demands the last value of the group, so a count of 2 followed by five values gives one group
    // and the partial second is dropped.
    for (size_t i = 0; i < n && e->values.size() > 3 * i + 3; ++i) {
      node.electricity.push_back({whole(e, 3 * i + 1), real(e, 3 * i + 2), hex(e, 3 * i + 3)});
    }
  }
  if (const TextBlock* c = b.find_child("catenary")) {
    const uint32_t n = whole(c);
    // The same scheme with five values per group: one group needs 6 values in the block, two need
    // 11.
    for (size_t i = 0; i < n && c->values.size() > 5 * i + 5; ++i) {
      node.catenary.push_back({whole(c, 5 * i + 1), real(c, 5 * i + 2), real(c, 5 * i + 3),
                               real(c, 5 * i + 4), hex(c, 5 * i + 5)});
    }
  }
  return node;
}

}  // namespace

ElectricSections parse_electric_sections(std::string_view bytes) {
  ElectricSections db;
  TextBlock root;
  if (!read_text_blocks(bytes, db.error, root)) return db;
  if (const TextBlock* sections = find_file_block(root, "electrosections")) {
    for (const TextBlock& b : sections->children) {
      if (b.name != "electrosection") continue;
      ElectricSection section = read_section(b);
      // Tested after the sources are read, so a section whose first power source has no substation
      // is dropped as a whole.
      if (section.id != 0 && !section.sources.empty()) db.sections.push_back(std::move(section));
    }
  }
  if (const TextBlock* nodes = find_file_block(root, "sectionelectrification")) {
    for (const TextBlock& b : nodes->children) {
      // Value 0 is the node number that read_node reads, so a block without values can't be
      // placed.
      if (b.name != "section" || b.values.empty()) continue;
      NodeElectrification node = read_node(b);
      if (node.node != 0 && (!node.electricity.empty() || !node.catenary.empty()))
        db.nodes.push_back(std::move(node));
    }
  }
  return db;
}

}  // namespace tarvelo::formats
