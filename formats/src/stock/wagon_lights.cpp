/*
 * Builds one WagonLights from the range of a single light block. One reader covers the whole light
 * and a narrower one is made for each state, so a state's values come only from its own brackets.
 * Fields guarded by has keep their WagonLights defaults when the block is absent, while a number
 * read without that guard becomes 0.
 */
#include "tarvelo/formats/stock/wagon_lights.h"

#include "stf_reader.h"

#include <algorithm>

namespace tarvelo::formats {

WagonLights parse_lights(std::string_view text, StfRange range) {
  WagonLights l;
  const StfReader r{text, range};
  // Negative types become 0 and large ones keep their low 8 bits: 300 gives 44.
  if (r.has("type"))
    l.type = static_cast<std::uint8_t>(std::max(0, saturate_to_i32(r.number("type"))) & 0xFF);
  if (auto conditions = r.find("conditions")) {
    l.headlight = read_stf_block_byte(text, *conditions, "headlight");
    l.control = read_stf_block_byte(text, *conditions, "control");
    l.service = read_stf_block_byte(text, *conditions, "service");
    l.unit = read_stf_block_byte(text, *conditions, "unit");
    l.time_of_day = read_stf_block_byte(text, *conditions, "timeofday");
    l.weather = read_stf_block_byte(text, *conditions, "weather");
  }
  l.fade_in = r.numbers<1>("fadein")[0];
  l.fade_out = r.numbers<1>("fadeout")[0];
  l.cycle = r.numbers<1>("cycle")[0];
  l.texture = r.first_token("lighttexture");
  if (auto states = r.find("states")) {
    for (const StfRange& s : find_stf_blocks(text, "state", *states)) {
      const StfReader st = r.inside(s);
      WagonLights::State state;
      if (st.has("lightcolour")) state.colour = parse_hex_u32(st.first_token("lightcolour"));
      state.duration = narrow_to_float(st.number("duration"));
      state.transition = narrow_to_float(st.number("transition"));
      state.radius = narrow_to_float(st.number("radius"));
      state.angle = narrow_to_float(st.number("angle"));
      state.source_radius = narrow_to_float(st.number("sourceradius"));
      if (st.has("position")) state.position = st.numbers<3>("position");
      if (st.has("azimuth")) state.azimuth = st.numbers<3>("azimuth");
      if (st.has("elevation")) state.elevation = st.numbers<3>("elevation");
      l.states.push_back(state);
    }
  }
  if (r.has("attenuation")) {
    auto a = r.numbers<3>("attenuation");
    // The three values are taken together or not at all: a negative start, or a length of 0 or
    // less, leaves all three defaults.
    if (a[0] >= 0 && a[1] > 0) {
      l.attenuation_start = a[0];
      l.attenuation_length = a[1];
      l.attenuation_mode = a[2];
    }
  }
  // The value in the text is scaled, so 0.5 is stored as 64.
  if (r.has("spotexponent")) l.spot_exponent = narrow_to_float(r.number("spotexponent") * 128);
  return l;
}

}  // namespace tarvelo::formats
