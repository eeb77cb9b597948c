// Distributor scripts: a function step(c, dt) over the table c. Filling c, the call and reading
// c back all run inside one protected call under the host's budget, with raw access only, so a
// script can neither run outside its deadline nor abort the host through c.
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/simulation/brakes/luau_host.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarvelo::simulation {

struct ScriptDistributor::Impl {
  LuauHost host;
  int table = LUA_NOREF;
  int step = LUA_NOREF;  // the protected step, made once with the names it sets as its upvalue
};

ScriptDistributor::ScriptDistributor() : impl_(std::make_unique<Impl>()) {}
ScriptDistributor::~ScriptDistributor() = default;

namespace {

struct StepCall {
  const ValveState* in;
  const ValveParams* params;
  float rate, ep, dt;
  ValveState out;
};

// The names the step sets and reads, made into strings once: finding a string by its text for
// every field of every call cost more than the script itself.
enum Name : int {
  kPipe = 1,
  kRate,
  kZr,
  kTc,
  kRef,
  kBraking,
  kEmergency,
  kEp,
  kTcMax,
  kRatio,
  kVPipe,
  kVZr,
  kVTc,
  kMass,
  kEpWired,
  kKind,
  kLoad,
  kMountain,
  kPlug,
  kStep,
  k483,
  k305,
  k292,
  kEmpty,
  kMedium,
  kLoaded,
  kShort,
  kLong,
  kNoAccelerator,
  kNameCount
};
constexpr const char* kNames[] = {"",         "pipe",      "rate",   "zr",       "tc",    "ref",
                                  "braking",  "emergency", "ep",     "tc_max",   "ratio", "v_pipe",
                                  "v_zr",     "v_tc",      "mass",   "ep_wired", "kind",  "load",
                                  "mountain", "plug",      "step",   "483",      "305",   "292",
                                  "empty",    "medium",    "loaded", "short",    "long",  "no_accelerator"};
static_assert(std::size(kNames) == kNameCount, "a name for every entry of Name");

// The names sit at 3 for the call: a stack slot is found quicker than an upvalue.
constexpr int kNamesSlot = 3;
void push_name(lua_State* L, Name name) { lua_rawgeti(L, kNamesSlot, name); }

void set_number(lua_State* L, Name key, double v) {
  push_name(L, key);
  lua_pushnumber(L, v);
  lua_rawset(L, 1);
}
void set_bool(lua_State* L, Name key, bool v) {
  push_name(L, key);
  lua_pushboolean(L, v);
  lua_rawset(L, 1);
}
void set_string(lua_State* L, Name key, Name v) {
  push_name(L, key);
  push_name(L, v);
  lua_rawset(L, 1);
}

void read_pressure(lua_State* L, Name key, float& into) {
  push_name(L, key);
  lua_rawget(L, 1);
  int ok = 0;
  const double v = lua_tonumberx(L, -1, &ok);
  if (ok && std::isfinite(v)) into = static_cast<float>(std::clamp(v, 0.0, 20.0));
  lua_pop(L, 1);
}

void read_bool(lua_State* L, Name key, bool& into) {
  push_name(L, key);
  lua_rawget(L, 1);
  if (lua_isboolean(L, -1)) into = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
}

void check_plain(lua_State* L) {
  if (lua_getmetatable(L, 1)) luaL_error(L, "the table c was given a metatable");
  if (lua_getreadonly(L, 1)) luaL_error(L, "the table c was frozen");
}

// Arguments: c, the StepCall as light userdata; upvalue: the names.
int step_in_protection(lua_State* L) {
  auto* call = static_cast<StepCall*>(lua_tolightuserdata(L, 2));
  const ValveState& s = *call->in;
  const ValveParams& p = *call->params;
  lua_settop(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  check_plain(L);
  set_number(L, kPipe, s.pipe);
  set_number(L, kRate, call->rate);
  set_number(L, kZr, s.zr);
  set_number(L, kTc, s.tc);
  set_number(L, kRef, s.ref);
  set_bool(L, kBraking, s.braking);
  set_bool(L, kEmergency, s.emergency);
  set_number(L, kEp, call->ep);
  set_number(L, kTcMax, p.tc_max);
  set_number(L, kRatio, p.ratio);
  set_number(L, kVPipe, p.v_pipe);
  set_number(L, kVZr, p.v_zr);
  set_number(L, kVTc, p.v_tc);
  set_number(L, kMass, p.mass);
  set_bool(L, kEpWired, p.ep_wired);
  set_string(L, kKind, p.kind == 0 ? k483 : p.kind == 2 ? k305 : k292);
  set_string(L, kLoad, p.load == 1 ? kEmpty : p.load == 2 ? kMedium : kLoaded);
  set_bool(L, kMountain, p.mountain);
  set_string(L, kPlug, p.plug == 0 ? kShort : p.plug == 1 ? kLong : kNoAccelerator);
  push_name(L, kStep);
  lua_gettable(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, 1);
  lua_pushnumber(L, call->dt);
  lua_call(L, 2, 0);
  check_plain(L);
  ValveState& o = call->out;
  o = s;
  read_pressure(L, kPipe, o.pipe);
  read_pressure(L, kZr, o.zr);
  read_pressure(L, kTc, o.tc);
  read_pressure(L, kRef, o.ref);
  read_bool(L, kBraking, o.braking);
  read_bool(L, kEmergency, o.emergency);
  return 0;
}

}  // namespace

std::unique_ptr<ScriptDistributor> load_brake_script(std::string_view source, const std::string& name,
                                                     std::string& error) {
  std::optional<BrakeScriptText> text = compile_luau(source, name, error);
  if (!text) return nullptr;
  auto script = std::make_unique<ScriptDistributor>();
  ScriptDistributor::Impl& d = script->impl();
  if (!d.host.load(*text, error)) return nullptr;
  lua_State* L = d.host.state();
  lua_getglobal(L, "step");
  const bool is_function = lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (!is_function) {
    error = name + ": no function step(c, dt)";
    return nullptr;
  }
  lua_createtable(L, 0, 20);
  lua_newtable(L);
  lua_rawsetfield(L, -2, "state");
  d.table = lua_ref(L, -1);
  lua_pop(L, 1);
  // The names live only in the step's upvalue, out of the script's reach.
  lua_createtable(L, kNameCount, 0);
  for (int i = 1; i < kNameCount; ++i) {
    lua_pushstring(L, kNames[i]);
    lua_rawseti(L, -2, i);
  }
  lua_pushcclosure(L, step_in_protection, "step", 1);
  d.step = lua_ref(L, -1);
  lua_pop(L, 1);
  return script;
}

bool run_brake_script(ScriptDistributor& script, ValveState& state, const ValveParams& params, float rate,
                      float ep, float dt, std::string& error) {
  ScriptDistributor::Impl& d = script.impl();
  lua_State* L = d.host.state();
  if (!L) {
    error = "no Luau state";
    return false;
  }
  StepCall call{&state, &params, rate, ep, dt, state};
  lua_getref(L, d.step);
  lua_getref(L, d.table);
  lua_pushlightuserdata(L, &call);
  if (!d.host.call(2, 0, error)) return false;
  state = call.out;
  return true;
}

}  // namespace tarvelo::simulation
