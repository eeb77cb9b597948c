/*
 * Reads a rolling-stock file into a WagonDefinition. parse_wagon converts the bytes and blanks the
 * comments, then hands the text to parse_prepared_wagon, which looks up one named block after
 * another. Blocks are found by name, but the order of reading counts: the mass has to come before
 * the couplings and the frame springs, which use it. A problem is reported in error.
 */
#include "tarvelo/formats/stock/wagon_definition.h"

#include "stf_reader.h"
#include "wagon_parse.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

constexpr float default_derail_rail_force = 240000.0f;  // newtons
constexpr float default_pantograph_raise_time = 3.0f;   // seconds
constexpr int max_lights_per_list = 8192;

WagonType wagon_type(const std::string& word) {
  if (word == "freight") return WagonType::freight;
  if (word == "carriage") return WagonType::carriage;
  if (word == "engine") return WagonType::engine;
  if (word == "tender") return WagonType::tender;
  return WagonType::other;
}

// Searches the whole text, not just the Wagon block, and needs d.mass to be read already. The
// first coupling found is the front one.
void read_couplings(std::string_view text, WagonDefinition& d) {
  const StfRange whole{0, text.size()};
  auto front = find_stf_block(text, "coupling", whole);
  if (!front) {
    parse_coupling(text, {0, 0}, d.mass, nullptr, d.couplings[0]);
    d.couplings[1] = d.couplings[0];
    return;
  }
  parse_coupling(text, *front, d.mass, nullptr, d.couplings[0]);
  // The search resumes at the end of the front block's body, so it cannot find the same block
  // again. A file with one coupling gets it at both ends.
  if (auto rear = find_stf_block(text, "coupling", {front->end, text.size()}))
    parse_coupling(text, *rear, d.mass, &d.couplings[0], d.couplings[1]);
  else
    d.couplings[1] = d.couplings[0];
}

}  // namespace

void parse_light_list(std::string_view text, StfRange range, std::vector<WagonLights>& lights,
                      std::string_view list_keyword, std::string_view light_keyword) {
  auto list = find_stf_block(text, list_keyword, range);
  if (!list) return;
  int count = std::clamp(saturate_to_i32(parse_stf_number(text.substr(list->begin, list->end - list->begin))),
                         0, max_lights_per_list);
  // Slots are added after those already in lights, so a second list extends the first: with 2
  // lights present and a count of 3, the size becomes 5 and filling starts at 2.
  const std::size_t start = lights.size();
  lights.resize(start + static_cast<std::size_t>(count));
  std::size_t i = start;
  for (const StfRange& light : find_stf_blocks(text, light_keyword, *list)) {
    if (auto id = find_stf_block(text, "lightid", light)) {
      std::int32_t n =
          std::max(0, saturate_to_i32(parse_stf_number(text.substr(id->begin, id->end - id->begin))));
      // An id moves the write position and later lights follow on from it: in a new list of 5, id
      // 3 fills slot 3 and the next light without an id fills slot 4. An id past the end is
      // ignored.
      if (static_cast<std::size_t>(n) < lights.size()) i = static_cast<std::size_t>(n);
    }
    // A list may hold more lights than its count; the first one without a slot ends the loop.
    if (i >= lights.size()) break;
    lights[i] = parse_lights(text, light);
    ++i;
  }
}

WagonDefinition parse_prepared_wagon(std::string_view text) {
  WagonDefinition d;
  const StfReader file{text, {0, text.size()}};
  auto wagon_block = file.find("wagon");
  if (!wagon_block) {
    d.error = "no Wagon block";
    return d;
  }
  const StfReader wagon = file.inside(*wagon_block);
  d.name = read_stf_token(text, wagon_block->begin, wagon_block->end);
  // Type is the Wagon block's own, not that of a light or coupling inside it.
  d.type = wagon_type(StfValueCursor(text, find_stf_child_block(text, "type", *wagon_block)).next_token());
  d.shape = file.first_token("rtswagonshape");
  if (d.shape.empty()) d.shape = file.first_token("wagonshape");
  d.freight_anim_shape = file.first_token("freightanim");

  // Sizes, wheel radius and the mass honour their units; a bare mass is in tonnes.
  StfValueCursor size = file.cursor("size");
  d.width = narrow_to_float(size.next_measure());
  d.height = narrow_to_float(size.next_measure());
  d.length = narrow_to_float(size.next_measure());
  // Written as !(x > 0) so that NaN fails as well as zero and negatives. The parse goes on and
  // still fills the other fields.
  if (!(d.width > 0) || !(d.height > 0) || !(d.length > 0)) d.error = "bad Size";
  if (StfValueCursor mass = file.cursor("mass"); mass.found())
    d.mass = narrow_to_float(parse_stf_mass(mass.next_token()));
  d.wheel_radius = narrow_to_float(file.cursor("wheelradius").next_measure());
  if (auto wheels = file.find("numwheels")) d.num_wheels = low_byte_of(parse_stf_number(file.body(*wheels)));
  if (wagon.has("pantographraisetime")) {
    float t = narrow_to_float(wagon.cursor("pantographraisetime").next_number());
    d.pantograph_raise_time = t > 0 ? t : default_pantograph_raise_time;
  }
  read_couplings(text, d);
  if (StfValueCursor f = file.cursor("friction"); f.found()) {
    d.friction[0] = narrow_to_float(f.next_measure());
    d.friction[1] = narrow_to_float(f.next_measure());
    d.friction[2] = narrow_to_float(f.next_number());
    d.friction[3] = narrow_to_float(f.next_measure());
    d.friction[4] = narrow_to_float(f.next_measure());
  }
  if (d.friction[1] == 0 && d.friction[2] == 0) d.friction[1] = 1.0f;
  d.adhesion = file.numbers<4>("adheasion");
  d.derail_rail_height = narrow_to_float(file.measure("derailrailheight"));
  if (auto force = file.find("derailrailforce"))
    d.derail_rail_force = narrow_to_float(parse_stf_product(file.body(*force)));
  if (!(d.derail_rail_force > 0)) d.derail_rail_force = default_derail_rail_force;
  d.derail_buffer_force = narrow_to_float(file.cursor("derailbufferforce").next_measure());
  const double mass = d.mass;
  // An explicit 0 is kept, since the fallback depends on the block being absent. A d.mass of 40000
  // gives a stiffness of 1200000 and, below, a damping of 50000.
  d.frame_spring_stiffness =
      file.has("framespringstiffness") ? file.number("framespringstiffness") : mass * 30;
  d.frame_spring_damping = file.has("framespringdamping") ? file.number("framespringdamping") : mass * 1.25;
  if (file.has("frameosccorrection")) {
    d.frame_osc_correction = file.numbers<3>("frameosccorrection");
    for (float& v : d.frame_osc_correction) v = std::max(v, 0.0f);
  }
  std::string brake_message;
  parse_brake_equipment(text, d.brakes, brake_message);
  // The first error wins: a bad Size is not overwritten by a brake message.
  if (d.error.empty() && !brake_message.empty()) d.error = brake_message;
  parse_light_list(text, *wagon_block, d.lights, "lights", "light");
  parse_light_list(text, *wagon_block, d.lights, "rtslights", "rtslight");
  d.exterior_sound = wagon.cursor("rtsexteriorsound").next_token();
  if (d.exterior_sound.empty()) d.exterior_sound = wagon.cursor("sound").next_token();
  if (auto engine_block = file.find("engine")) {
    d.engine = parse_engine(text, *engine_block);
    const StfReader engine = file.inside(*engine_block);
    d.cab_sound = engine.first_token("rtscabinsound");
    if (d.cab_sound.empty()) d.cab_sound = engine.first_token("sound");
  }
  return d;
}

WagonDefinition parse_wagon(std::string_view bytes) {
  WagonDefinition d;
  auto text = read_rolling_stock_text(bytes, &d.error);
  if (!text) return d;
  // Blocks are found by plain text search, so a block name inside a comment would match if
  // comments were still there.
  blank_stf_comments(*text);
  return parse_prepared_wagon(*text);
}

}  // namespace tarvelo::formats
