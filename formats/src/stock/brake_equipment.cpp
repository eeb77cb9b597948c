/*
 * Fills brake and coupler data from named blocks in rolling stock text. Brake data is looked up in
 * the whole text and coupler data within one given range, both through a small reader that turns
 * an absent block into zero or an empty string. Where absence must differ from zero, the code asks
 * for the block first. Pressures become atmospheres on the way in, and results go straight into
 * the caller's structs, so some values already there can survive a call.
 */
#include "tarvelo/formats/stock/brake_equipment.h"

#include "tarvelo/formats/stock/rolling_stock_text.h"
#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// Brake pressures in these files are pounds per square inch; we keep atmospheres.
constexpr double psi_to_atm = 1.0 / 14.69;

std::string_view body_of(std::string_view text, StfRange r) { return text.substr(r.begin, r.end - r.begin); }

struct Reader {
  std::string_view text;
  StfRange within;

  std::optional<StfRange> find(std::string_view name) const { return find_stf_block(text, name, within); }
  double number(std::string_view name) const {
    auto r = find(name);
    return r ? parse_stf_number(body_of(text, *r)) : 0.0;
  }
  double measure(std::string_view name) const {
    auto r = find(name);
    return r ? parse_stf_measure(body_of(text, *r)) : 0.0;
  }
  std::string first_token(std::string_view name) const {
    auto r = find(name);
    return r ? read_stf_token(text, r->begin, r->end) : std::string();
  }
  // The first value, then the rest after it and its blanks, each read by `read`.
  template <typename Read>
  std::array<double, 2> two(std::string_view name, Read read) const {
    // Reading does not move the cursor, so skip_value has to come between the two reads. A missing
    // block gives two zeros, which parse_coupling takes as not given for stiffness, damping and
    // breaking force.
    StfValueCursor c(text, find(name));
    if (!c.found()) return {0, 0};
    double a = read(c.remaining());
    c.skip_value();
    return {a, read(c.remaining())};
  }
};

// Whether a word of the body (split at anything but letters, digits, "_" and "-") equals `word`.
bool has_word(std::string_view body, std::string_view word) {
  // Capitals are not word characters here, so the body is expected in lower case.
  auto is_word_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  std::size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && !is_word_char(body[i])) ++i;
    std::size_t start = i;
    while (i < body.size() && is_word_char(body[i])) ++i;
    // In "steep ep" the words are steep and ep, so "ep" matches only at the second one. Trailing
    // separators leave an empty last word, which equals no real word.
    if (body.substr(start, i - start) == word) return true;
  }
  return false;
}

}  // namespace

// Flags are added to those already in b, while the plain rates and the brake force are
// overwritten, with 0 when their block is absent. The error text is written only for a bad valve
// ratio and is not cleared otherwise.
void parse_brake_equipment(std::string_view text, BrakeEquipment& b, std::string& error) {
  const Reader r{text, {0, text.size()}};
  if (auto eq = r.find("brakeequipmenttype")) {
    auto has = [&](std::string_view s) { return stf_block_contains(text, eq, s); };
    if (has("triple_valve")) b.equipment |= BrakeEquipment::triple_valve;
    if (has("auxilary_reservoir") || has("auxiliary_reservoir"))
      b.equipment |= BrakeEquipment::auxiliary_reservoir;
    if (has("ep_brake") || has("electro-pneumatic")) b.equipment |= BrakeEquipment::ep_brake;
    if (has("handbrake")) b.equipment |= BrakeEquipment::handbrake;
    if (has("vacuum_brake")) b.equipment |= BrakeEquipment::vacuum_brake;
  }
  if (auto sys = r.find("brakesystemtype")) {
    auto has = [&](std::string_view s) { return stf_block_contains(text, sys, s); };
    if (has("air_single_pipe")) b.system |= BrakeEquipment::air_single_pipe;
    // "ep" only as a word of its own: other names happen to hold those letters.
    if (has("electro-pneumatic") || has_word(body_of(text, *sys), "ep"))
      b.system |= BrakeEquipment::electro_pneumatic;
    if (has("air_twin_pipe") || has("air_charge_pipe")) b.system |= BrakeEquipment::air_twin_pipe;
    if (has("vacuum_single_pipe")) b.system |= BrakeEquipment::vacuum_single_pipe;
  }
  // A handbrake flag set before the call counts as well; without the flag the force keeps its old
  // value.
  if (b.equipment & BrakeEquipment::handbrake)
    b.max_hand_brake_force = narrow_to_float(r.measure("maxhandbrakeforce"));
  b.max_brake_force = narrow_to_float(r.measure("maxbrakeforce"));
  b.triple_valve_ratio = narrow_to_float(r.number("triplevalveratio"));
  // The negated test also catches NaN. Reading goes on afterwards, so the other fields are still
  // filled.
  if (!(b.triple_valve_ratio > 0)) error = "Triple valve ratio non-positive";
  b.max_release_rate = narrow_to_float(r.number("maxreleaserate") * psi_to_atm);
  // Replaces the plain rate only when above zero, whereas the application rate below is replaced
  // whenever its block exists. A value of 29.38 becomes 2 atmospheres.
  if (r.find("rtsmaxreleaserate")) {
    double v = r.number("rtsmaxreleaserate");
    if (v > 0) b.max_release_rate = narrow_to_float(v * psi_to_atm);
  }
  b.max_application_rate = narrow_to_float(r.number("maxapplicationrate") * psi_to_atm);
  if (r.find("rtsmaxapplicationrate"))
    b.max_application_rate = narrow_to_float(r.number("rtsmaxapplicationrate") * psi_to_atm);
  b.max_aux_charging_rate = narrow_to_float(r.number("maxauxilarychargingrate") * psi_to_atm);
  b.cylinder_pressure_for_max_force =
      narrow_to_float(r.number("brakecylinderpressureformaxbrakebrakeforce") * psi_to_atm);
  if (r.find("trainpipeleakrate"))
    b.pipe_leak_rate = narrow_to_float(r.number("trainpipeleakrate") * psi_to_atm);
  b.distributor = r.first_token("tarvbrakedistributor");
  // An absent block gives an empty token, which maps to BrakeShoeKind::none.
  b.shoe_kind = brake_shoe_kind_from_name(r.first_token("tarvbrakeshoetype"));
  if (r.find("tarvbrakeforce"))
    b.tarv_brake_force = std::max(0.0f, narrow_to_float(r.measure("tarvbrakeforce")));
  // Adding comes before scaling: 100 plus 20, scaled by 0.5, gives 60, where the other order would
  // give 70. Both steps need max_brake_force already read above.
  if (r.find("addbrakeforce"))
    b.max_brake_force = narrow_to_float(b.max_brake_force + r.measure("addbrakeforce"));
  if (r.find("scalebrakeforce"))
    b.max_brake_force = narrow_to_float(b.max_brake_force * r.number("scalebrakeforce"));
}

// The previous coupling may be null; when given, it supplies stiffness and damping that this block
// lacks.
void parse_coupling(std::string_view text, StfRange range, float mass, const Coupling* previous,
                    Coupling& c) {
  const Reader r{text, range};
  std::string type = r.first_token("type");
  // An absent type also ends up as 3, as does any other word.
  c.type = type == "automatic" ? 0 : type == "bar" ? 1 : type == "chain" ? 2 : 3;
  auto numbers = [&](std::string_view name) { return r.two(name, parse_stf_number); };
  auto measures = [&](std::string_view name) { return r.two(name, parse_stf_measure); };
  auto stiffness = numbers("stiffness");
  auto damping = numbers("damping");
  const double m = mass;
  // A mass of 1000 gives 100000 and 120000 for stiffness, then 200000 and 250000 for damping.
  const double from_mass_stiffness[2] = {m * 100, m * 120};
  const double from_mass_damping[2] = {m * 200, m * 250};
  for (int i = 0; i < 2; ++i) {
    // Each slot is chosen on its own: the block's value, then the previous coupling's, then the
    // one from mass. Zero counts as not given, but a negative value is kept.
    c.stiffness[i] = stiffness[i] != 0 ? narrow_to_float(stiffness[i])
                     : previous        ? previous->stiffness[i]
                                       : narrow_to_float(from_mass_stiffness[i]);
    c.damping[i] = damping[i] != 0 ? narrow_to_float(damping[i])
                   : previous      ? previous->damping[i]
                                   : narrow_to_float(from_mass_damping[i]);
  }
  // Breaking forces may carry a unit (500kn); bare numbers are newtons.
  auto breaks = measures("break");
  // The previous coupling plays no part here, and zero or negative values fall back to mass: 1000
  // gives 100000 and 200000.
  c.break_force[0] = breaks[0] > 0 ? narrow_to_float(breaks[0]) : narrow_to_float(m * 100);
  c.break_force[1] = breaks[1] > 0 ? narrow_to_float(breaks[1]) : narrow_to_float(m * 200);
  auto r0 = measures("r0");
  c.r0 = {narrow_to_float(r0[0]), narrow_to_float(r0[1])};
  c.rigid = r.find("couplinghasrigidconnection") ? 1 : 0;
  c.velocity = narrow_to_float(r.number("velocity"));
}

}  // namespace tarvelo::formats
