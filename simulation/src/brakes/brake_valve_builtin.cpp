// The built-in distributors: 483 (freight), 292 (carriage) and 305 (carriage with EP).
#include "tarvelo/simulation/brakes/brake_valve.h"

#include <algorithm>

namespace tarvelo::simulation {

float valve_fill_limit(uint8_t kind, uint8_t load) {
  if (kind != 0) return 3.8f;
  return load == 1 ? 1.5f : load == 2 ? 3.0f : 3.8f;
}

float valve_volume_factor(uint8_t kind) { return kind == 0 ? 0.078f : 0.055f; }

uint8_t load_mode(uint8_t explicit_mode, float mass) {
  if (explicit_mode != 0) return explicit_mode;
  return mass > 60000 ? 3 : mass > 35000 ? 2 : 1;
}

uint8_t car_brake_kind(const formats::WagonDefinition& type) {
  if ((type.brakes.equipment & formats::BrakeEquipment::ep_brake) ||
      (type.brakes.system & formats::BrakeEquipment::electro_pneumatic))
    return 2;
  return type.type == formats::WagonType::freight ? 0 : 1;
}

namespace {

// Fills the cylinder from the reservoir by at most `d`.
void fill_from_reservoir(ValveState& s, const ValveParams& p, float d) {
  s.tc += d;
  s.zr = std::max(0.0f, s.zr - d * p.v_tc / p.v_zr);
}

void step_483(ValveState& s, const ValveParams& p, float p0, float dt) {
  const float release = p.tc_max / 35 * dt;
  if (!s.braking) {
    // The reference sinks by at most 0.005 a second, so a pipe leaking more slowly than that does
    // not build up the 0.15 drop that applies the brake.
    if (p0 > s.ref)
      s.ref += (p0 - s.ref) * dt / (p.mountain ? 80.0f : 60.0f);
    else
      s.ref = std::max(p0, s.ref - 0.005f * dt);
    if (!(s.ref - p0 >= 0.15f)) {
      if (s.tc > 0) s.tc = std::max(0.0f, s.tc - release);
      return;
    }
    // Drawing on the pipe here deepens the local drop, which the pipe flow then carries to joined
    // cars.
    s.pipe = std::max(0.0f, s.pipe - 0.12f);
    s.braking = true;
  }
  const float depression = s.ref - p0;
  const float target = std::min(depression * p.tc_max / 1.5f, p.tc_max);
  if (target > s.tc && s.zr > s.tc)
    fill_from_reservoir(s, p, std::min(p.tc_max * 0.9f / 18 * dt, target - s.tc));
  // Mountain mode lets the cylinder follow a partial rise of the pipe. Otherwise it holds its
  // pressure until the pipe is within 0.06 of the reference, then releases fully.
  if (p.mountain) {
    if (s.tc > target + 0.03f * p.tc_max / 1.5f) s.tc = std::max(target, s.tc - release);
    if (depression < 0.03f) s.braking = false;
  } else if (p0 >= s.ref - 0.06f) {
    s.braking = false;
  }
}

void step_292(ValveState& s, const ValveParams& p, float p0, float dt, float fill, float release) {
  if (!s.braking) {
    if (s.zr > p0) s.zr -= std::min(dt / 120, s.zr - p0);
    if (!(s.zr - p0 >= 0.1f && p0 < 4.9f)) {
      if (s.tc > 0) s.tc = std::max(0.0f, s.tc - release * dt);
      return;
    }
    // Held fixed while braking, because filling the cylinder lowers zr and would shrink the target
    // with it.
    s.ref = s.zr;
    s.braking = true;
    s.pipe = std::max(0.0f, s.pipe - 0.06f);
  }
  const float k = p.ratio > 0.5f ? p.ratio : 3.0f;
  const float target = std::min((s.ref - p0) * k, p.tc_max);
  if (target > s.tc && s.zr > s.tc) fill_from_reservoir(s, p, std::min(fill * dt, target - s.tc));
  if (p0 >= s.zr + 0.12f) s.braking = false;
}

}  // namespace

void builtin_distributor_step(ValveState& s, const ValveParams& p, float, float ep, float dt) {
  const float p0 = s.pipe;
  const bool short_train = p.plug == 0;
  const float fill = short_train ? 0.5f : 0.25f;
  const float release = short_train ? 0.35f : 0.16f;
  if (s.emergency) {
    s.braking = true;
    const float rate = p.kind == 0 ? 0.45f : fill;
    const float d = std::min(rate * dt, p.tc_max - s.tc);
    if (d > 0 && s.zr > s.tc) fill_from_reservoir(s, p, d);
    return;
  }
  // Kind 1 does not recharge while braking, as that would narrow the 0.12 lead over zr that ends
  // braking in step_292. The air drawn is taken from s.pipe and not from p0, so recharging is not
  // mistaken for a brake demand in this call.
  if (p0 > s.zr && !(s.braking && p.kind == 1)) {
    const float q = (p0 - s.zr) * dt / (p.kind == 0 ? 45.0f : 35.0f);
    s.zr += q;
    if (p.v_pipe > 0) s.pipe = std::max(0.0f, s.pipe - q * p.v_zr / p.v_pipe);
  }
  // A negative ep means no electric target. Otherwise the cylinder heads straight for the target,
  // by at most 1.0 a second up and 0.35 down, without drawing on the reservoir.
  if (p.kind == 2 && p.ep_wired && ep >= 0) {
    s.ref = s.zr;
    const float target = std::min(p.tc_max, ep);
    s.tc = std::max(0.0f, s.tc + std::clamp(target - s.tc, -0.35f * dt, 1.0f * dt));
    s.braking = s.tc > 0.05f;
    return;
  }
  if (p.kind == 0)
    step_483(s, p, p0, dt);
  else
    step_292(s, p, p0, dt, fill, release);
}

}  // namespace tarvelo::simulation
