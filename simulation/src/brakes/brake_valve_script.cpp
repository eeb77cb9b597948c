// Distributor scripts: a function step(c, dt) over the table c. Filling c, the call and reading
// c back all run inside one protected call under the host's budget, with raw access only, so a
// script can neither run outside its deadline nor abort the host through c.
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/simulation/brakes/luau_host.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

struct ScriptDistributor::Impl {
  LuauHost host;
  int table = LUA_NOREF;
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

void set_number(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_rawsetfield(L, 1, key);
}
void set_bool(lua_State* L, const char* key, bool v) {
  lua_pushboolean(L, v);
  lua_rawsetfield(L, 1, key);
}
void set_string(lua_State* L, const char* key, const char* v) {
  lua_pushstring(L, v);
  lua_rawsetfield(L, 1, key);
}

void read_pressure(lua_State* L, const char* key, float& into) {
  lua_rawgetfield(L, 1, key);
  int ok = 0;
  const double v = lua_tonumberx(L, -1, &ok);
  if (ok && std::isfinite(v)) into = static_cast<float>(std::clamp(v, 0.0, 20.0));
  lua_pop(L, 1);
}

void read_bool(lua_State* L, const char* key, bool& into) {
  lua_rawgetfield(L, 1, key);
  if (lua_isboolean(L, -1)) into = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
}

void check_plain(lua_State* L) {
  if (lua_getmetatable(L, 1)) luaL_error(L, "the table c was given a metatable");
  if (lua_getreadonly(L, 1)) luaL_error(L, "the table c was frozen");
}

// Arguments: c, the StepCall as light userdata.
int step_in_protection(lua_State* L) {
  auto* call = static_cast<StepCall*>(lua_tolightuserdata(L, 2));
  const ValveState& s = *call->in;
  const ValveParams& p = *call->params;
  check_plain(L);
  set_number(L, "pipe", s.pipe);
  set_number(L, "rate", call->rate);
  set_number(L, "zr", s.zr);
  set_number(L, "tc", s.tc);
  set_number(L, "ref", s.ref);
  set_bool(L, "braking", s.braking);
  set_bool(L, "emergency", s.emergency);
  set_number(L, "ep", call->ep);
  set_number(L, "tc_max", p.tc_max);
  set_number(L, "ratio", p.ratio);
  set_number(L, "v_pipe", p.v_pipe);
  set_number(L, "v_zr", p.v_zr);
  set_number(L, "v_tc", p.v_tc);
  set_number(L, "mass", p.mass);
  set_bool(L, "ep_wired", p.ep_wired);
  set_string(L, "kind", p.kind == 0 ? "483" : p.kind == 2 ? "305" : "292");
  set_string(L, "load", p.load == 1 ? "empty" : p.load == 2 ? "medium" : "loaded");
  set_bool(L, "mountain", p.mountain);
  set_string(L, "plug", p.plug == 0 ? "short" : p.plug == 1 ? "long" : "no_accelerator");
  lua_getglobal(L, "step");
  lua_pushvalue(L, 1);
  lua_pushnumber(L, call->dt);
  lua_call(L, 2, 0);
  check_plain(L);
  ValveState& o = call->out;
  o = s;
  read_pressure(L, "pipe", o.pipe);
  read_pressure(L, "zr", o.zr);
  read_pressure(L, "tc", o.tc);
  read_pressure(L, "ref", o.ref);
  read_bool(L, "braking", o.braking);
  read_bool(L, "emergency", o.emergency);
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
  lua_pushcfunction(L, step_in_protection, "step");
  lua_getref(L, d.table);
  lua_pushlightuserdata(L, &call);
  if (!d.host.call(2, 0, error)) return false;
  state = call.out;
  return true;
}

}  // namespace tarvelo::simulation
