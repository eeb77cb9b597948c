/*
 * Fills an EngineDefinition from the extension block of an engine, with lookups confined to that
 * block. Most properties are written only when present, so the defaults or earlier values stay
 * otherwise. The auxiliary libraries are read last, each from its own block. Reading one yields a
 * LocomotiveLibrary, but a brakes library also writes its parameters straight into the shared
 * EngineDefinition, so with several of them the later values win.
 */
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/engine_definition.h"

#include "stf_reader.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// Negative numbers become 0, which suits counts and sizes.
std::int32_t non_negative(double v) { return std::max(0, saturate_to_i32(v)); }

// A file name with the number that may follow it: `loco.dll 2`.
void read_named_module(const StfReader& r, std::string_view name, std::string& file, std::int32_t& value) {
  // The name has to be taken first, because remaining() then begins at the number. Both outputs
  // are overwritten even when the block is missing, the value then being 0.
  StfValueCursor c = r.cursor(name);
  file = c.next_token();
  value = c.found() ? non_negative(parse_stf_number(c.remaining())) : 0;
}

// A number other than 0 sets the flag, so 2 and -1 both give 1.
std::array<std::uint8_t, 2> two_flags(const StfReader& r, std::string_view name) {
  auto v = r.numbers<2>(name);
  return {static_cast<std::uint8_t>(v[0] != 0), static_cast<std::uint8_t>(v[1] != 0)};
}

// Expects a lower-case path. The file name must be the whole last part: `bin\brakes.dll` matches
// and `mybrakes.dll` does not. The size test asks for a separator and at least one character
// before it, which also keeps the index of sep in range.
bool is_brakes_library(const std::string& module) {
  constexpr std::string_view dll = "brakes.dll";
  if (module == dll) return true;
  if (module.size() <= 11 || module.compare(module.size() - dll.size(), dll.size(), dll) != 0) return false;
  char sep = module[module.size() - dll.size() - 1];
  return sep == '/' || sep == '\\';
}

// Reads one auxiliary library; r must be confined to its block, or the names of a neighbouring
// library would be found.
LocomotiveLibrary parse_aux_library(const StfReader& r, EngineDefinition& e) {
  LocomotiveLibrary lib;
  lib.name = r.first_token("auxlibraryname");
  lib.module = r.first_token("auxlibrarymodule");
  lib.variable_stack = non_negative(r.number("auxvariablestack"));
  if (auto params = r.find("auxlibraryparameters")) lib.parameters = parse_stf_named_values(r.text, *params);
  // Each call is a name followed by a number, and the calls keep the order of the file.
  for (const StfRange& call : find_stf_blocks(r.text, "auxcall", r.within)) {
    StfValueCursor c(r.text, call);
    LocomotiveLibrary::Call entry;
    entry.name = c.next_token();
    entry.value = saturate_to_i32(parse_stf_number(c.remaining()));
    lib.calls.push_back(std::move(entry));
  }
  lib.sound = r.first_token("auxlibrarysound");
  std::string sound_type = r.first_token("auxlibrarysoundtype");
  // A missing or unknown sound type gives 1.
  lib.sound_type = sound_type == "ambient" ? 0 : sound_type == "routeforwagon" ? 2 : 1;
  lib.sound_position = r.numbers<3>("auxlibrarysoundposition");
  lib.sound_external = saturate_to_i32(r.number("auxlibrarysoundexternal")) > 0;
  lib.sound_own_stack = saturate_to_i32(r.number("auxlibrarysoundownstack")) > 0;
  lib.sound_single_wagon = saturate_to_i32(r.number("auxlibrarysoundsinglewagon")) > 0;

  // The lower-case copy serves the comparison only; lib.module stays as read.
  if (is_brakes_library(core::to_lower_utf8(lib.module))) {
    e.has_brakes_library = 1;
    struct Field {
      std::string_view name;
      std::int32_t EngineDefinition::*field;
    };
    // Ties a parameter name to the integer member it sets, so a further integer parameter needs
    // just a row here. br_zarpress is handled apart because its value is stored without the
    // integer conversion.
    static constexpr Field int_fields[] = {
        {"br_395id1", &EngineDefinition::br_395id1}, {"br_manu1", &EngineDefinition::br_manu1},
        {"br_redid1", &EngineDefinition::br_redid1}, {"br_kkid1", &EngineDefinition::br_kkid1},
        {"br_367id1", &EngineDefinition::br_367id1}, {"br_367oppol", &EngineDefinition::br_367oppol},
    };
    // Parameters are applied in file order, so the last of several with the same name wins.
    for (const LocomotiveLibrary::Entry& p : lib.parameters) {
      std::string name = core::to_lower_utf8(p.name);
      if (name == "br_zarpress") e.br_zarpress = p.value;
      for (const Field& f : int_fields)
        if (name == f.name) e.*f.field = saturate_to_i32(p.value);
    }
  }
  return lib;
}

}  // namespace

void parse_locomotive_library(std::string_view text, StfRange range, EngineDefinition& e) {
  const StfReader r{text, range};
  read_named_module(r, "librarymodule", e.library_module, e.library_module_value);
  read_named_module(r, "cabin", e.cabin, e.cabin_value);
  // Only the two lowest bits of the count are kept: 3 stays 3, but 5 becomes 1.
  if (r.has("donothideextincabin"))
    e.keep_exterior_in_cabin = static_cast<std::uint8_t>(r.cursor("donothideextincabin").peek_count() & 3);
  if (r.has("variablestack")) e.variable_stack = r.cursor("variablestack").peek_count();
  e.locomotive_series = r.first_token("locomotiveseries");
  if (r.has("numengines")) e.num_engines = r.cursor("numengines").peek_count();
  if (r.has("numaxles")) e.num_axles = r.cursor("numaxles").peek_count();
  if (r.has("maxnumslaveloco")) e.max_slave_locos = r.cursor("maxnumslaveloco").peek_count();
  if (r.has("smecable")) e.sme_cable = two_flags(r, "smecable");
  if (r.has("hvbus")) e.hv_bus = two_flags(r, "hvbus");
  if (auto params = r.find("engineparameters")) e.engine_parameters = parse_stf_named_values(text, *params);
  // Line voltages count only inside worksonlinevoltages, and each linevoltage block adds one
  // entry.
  if (auto voltages = r.find("worksonlinevoltages")) {
    for (const StfRange& v : find_stf_blocks(text, "linevoltage", *voltages)) {
      LineVoltage line;
      StfValueCursor c(text, v);
      for (float& value : line.values) value = narrow_to_float(parse_stf_number(c.next_token()));
      e.line_voltages.push_back(line);
    }
  }
  if (r.has("maxlinecurrent")) e.max_line_current = std::max(0.0f, r.numbers<1>("maxlinecurrent")[0]);
  if (r.has("maxlinecurrentvelocityincrease")) {
    auto v = r.numbers<2>("maxlinecurrentvelocityincrease");
    // One negative number voids the pair: `5 -1` gives 0 and 0.
    if (v[0] < 0 || v[1] < 0) v = {0, 0};
    e.line_current_velocity_increase = v;
  }
  if (r.has("maxlinecurrentcatenaryburntime"))
    e.line_current_burn_time = std::max(0.0f, r.numbers<1>("maxlinecurrentcatenaryburntime")[0]);
  // Each block names one pantograph from 1 to 8, kept as bits 0 to 7: blocks for 1 and 3 give 1 +
  // 4 = 5. Repeats change nothing, and the range test also keeps the shift within the byte.
  for (const StfRange& x : find_stf_blocks(text, "excludepantograph", range)) {
    std::int32_t n = saturate_to_i32(parse_stf_number(r.body(x)));
    if (n >= 1 && n <= 8)
      e.excluded_pantographs = static_cast<std::uint8_t>(e.excluded_pantographs | (1u << (n - 1)));
  }
  // Read as a measure, so `50km/h` is stored as about 13.9 metres per second.
  if (auto raise = r.cursor("raisesecondpantowhenspeedbelow"); raise.found())
    e.raise_second_panto_below_speed = narrow_to_float(raise.next_measure());
  if (r.has("alwaysusepanto"))
    e.always_use_panto = static_cast<std::uint8_t>(non_negative(r.number("alwaysusepanto")) & 0xFF);
  if (r.has("lowerpantoonstop"))
    e.lower_panto_on_stop = static_cast<std::uint8_t>(non_negative(r.number("lowerpantoonstop")) & 0xFF);
  e.train_plugin = r.first_token("tarvtrainplugin");
  if (auto aux = r.find("auxlibraries"))
    for (const StfRange& lib : find_stf_blocks(text, "auxlibrary", *aux))
      e.aux_libraries.push_back(parse_aux_library(r.inside(lib), e));
}

}  // namespace tarvelo::formats
