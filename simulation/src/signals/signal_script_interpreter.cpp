/*
 * Runs a signal head's script and settles the head's state, draw state, speed and mode.
 * run_signal_script fixes the mode, lets Program execute the instructions and then lays forced
 * values over what the script left. Program writes straight into the head's fields and into
 * variables that heads with the same script share and that live on between runs. Script calls go
 * through signal_script_function, which uses CallContext to look at later groups in the chain or
 * at other heads of the same group.
 */
#include "signal_system_impl.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvelo::simulation {

namespace {

// A script may jump backwards, so this bound ends one that would never stop; what it has written
// by then stays.
constexpr uint64_t kMaxInstructions = 100000;

using formats::SignalOpcode;
using formats::SignalOperandKind;

// Content can hold any float: every conversion saturates and takes a NaN as 0.
int64_t trunc64(float v) { return formats::saturate_to_i64(v); }
int32_t trunc32(float v) { return formats::saturate_to_i32(v); }

// Carries what a call needs beyond the instruction. args points into the running Program, so the
// context is no good for calls once that object is gone. A null chain means the head runs without
// neighbours.
struct CallContext {
  const std::array<float, 8>* args = nullptr;
  uint32_t arg_count = 0;
  const formats::SignalConfig* config = nullptr;
  std::vector<SignalHead>* heads = nullptr;
  uint32_t index = 0;
  const SignalWalk* walk = nullptr;
  std::vector<SignalGroup>* chain = nullptr;
  uint64_t group = 0;
};

bool in_chain(const CallContext& c) { return c.chain && c.group < c.chain->size(); }

// The lowest (or highest) state among the group's heads that match.
template <typename Match>
std::optional<float> extreme_state(const CallContext& c, const SignalGroup& g, bool lowest, Match&& match) {
  std::optional<float> best;
  for (const uint32_t h : g.heads) {
    if (h >= c.heads->size() || !match((*c.heads)[h], h)) continue;
    const float s = (*c.heads)[h].state;
    if (!best || (lowest ? s < *best : s > *best)) best = s;
  }
  return best;
}

// Looks only at groups after the head's own and stops at the first with a matching head. If that
// group has matches at 4 and 2, lowest gives 2 and highest 4. No match gives 0.
float next_signal_state(const CallContext& c, int32_t fn, bool lowest) {
  if (!in_chain(c)) return 0;
  for (uint64_t g = c.group + 1; g < c.chain->size(); ++g) {
    const SignalGroup& group = (*c.chain)[g];
    // The highest state of function 1 comes from the group's stored aspect, not from its heads.
    if (!lowest && fn == 1) {
      if (group.function == 1) return group.aspect;
      continue;
    }
    const auto s = extreme_state(
        c, group, lowest, [fn](const SignalHead& head, uint32_t) { return head_function(head) == fn; });
    if (s) return *s;
  }
  return 0;
}

// Each argument names an accepted function. The first later group with a match gives its lowest
// state, capped at 7, so 8 comes back as 7.
float dist_multi_sig_mr(const CallContext& c) {
  if (!in_chain(c) || c.arg_count == 0) return 0;
  const auto matches = [&c](const SignalHead& head, uint32_t) {
    for (uint32_t a = 0; a < c.arg_count; ++a) {
      const int32_t f = trunc32((*c.args)[a]);
      if (head.type ? head_function(head) == f : f == 0) return true;
    }
    return false;
  };
  for (uint64_t g = c.group + 1; g < c.chain->size(); ++g)
    if (const auto s = extreme_state(c, (*c.chain)[g], true, matches)) return std::min(7.0f, *s);
  return 0;
}

// The two searches differ. Lowest sees only heads listed before the calling one and gives 0 if
// none match; highest sees all but the calling one and gives -1. For states 5, caller, 3 the
// lowest is therefore 5.
float this_signal_state(const CallContext& c, int32_t fn, bool lowest) {
  if (!in_chain(c)) return -1;
  const SignalGroup& group = (*c.chain)[c.group];
  if (lowest) {
    std::optional<float> best;
    for (const uint32_t h : group.heads) {
      if (h == c.index) break;
      const SignalHead& head = (*c.heads)[h];
      if (head_function(head) == fn && (!best || head.state < *best)) best = head.state;
    }
    return best.value_or(0.0f);
  }
  float best = -1;
  for (const uint32_t h : group.heads) {
    if (h == c.index) continue;
    const SignalHead& head = (*c.heads)[h];
    if (head_function(head) == fn) best = std::max(best, head.state);
  }
  return best;
}

// Bit numbers follow shape_features: user feature n sits at bit n + 5, so an argument of 3 tests
// bit 8. 32 and 33 ask for the plates at bits 4 and 5, and larger whole numbers give 1.
float sig_feature(const SignalHead& h, float arg) {
  if (arg >= 32.0f) {
    switch (trunc32(arg)) {
      case 32:
        return static_cast<float>((h.features >> 4) & 1u);
      case 33:
        return static_cast<float>((h.features >> 5) & 1u);
      default:
        return 1;
    }
  }
  const int64_t bit = formats::saturate_to_i64(static_cast<double>(arg) + 5.0);
  if (bit < 0 || bit > 31) return 0;
  return static_cast<float>((h.features >> bit) & 1u);
}

float signal_script_function(const CallContext& c, uint8_t id) {
  SignalHead& h = (*c.heads)[c.index];
  const float arg = (*c.args)[0];
  const int32_t fn = trunc32(arg);
  switch (id) {
    case 1: {
      const bool ignore = c.config && !c.config->shunting_auto_mode && trunc64(h.mode) == 1;
      // The argument slots keep their values after a call, so with nothing pushed fn would be left
      // over from an earlier one; 0 is passed instead.
      return static_cast<float>(block_state_ahead(*c.walk, h, c.arg_count ? fn : 0, ignore));
    }
    case 2:
      return static_cast<float>(route_set_ahead(*c.walk, h, c.arg_count ? fn : 0));
    case 3:
      return next_signal_state(c, fn, false);
    case 4:
      return next_signal_state(c, fn, true);
    case 5: {
      if (!h.type) return 0;
      const AspectDrawState r = aspect_draw_state(*h.type, fn);
      if (r.draw_state < 0) return 0;
      // A side effect of this call: it sets the speed that run_signal_script reset to -1. An
      // aspect without a draw state leaves it alone.
      h.speed = r.speed;
      return static_cast<float>(r.draw_state);
    }
    case 6:
      return sig_feature(h, arg);
    case 10:
      return dist_multi_sig_mr(c);
    case 11:
      return this_signal_state(c, fn, true);
    case 12:
      return this_signal_state(c, fn, false);
    default:
      return 0;
  }
}

// Integer opcodes compare whole parts, so 2.1 and 2.9 are equal under CMPE but not under CMPEF.
// The default branches mean less-or-equal, which holds because run passes only comparison opcodes.
float compare(uint8_t op, float a, float b) {
  bool r = false;
  if (op <= static_cast<uint8_t>(SignalOpcode::CMPLE)) {
    const int64_t x = trunc64(a), y = trunc64(b);
    switch (static_cast<SignalOpcode>(op)) {
      case SignalOpcode::CMPE:
        r = x == y;
        break;
      case SignalOpcode::CMPNE:
        r = x != y;
        break;
      case SignalOpcode::CMPG:
        r = x > y;
        break;
      case SignalOpcode::CMPGE:
        r = x >= y;
        break;
      case SignalOpcode::CMPL:
        r = x < y;
        break;
      default:
        r = x <= y;
        break;
    }
  } else if (std::isnan(a) || std::isnan(b)) {
    // With a NaN every float comparison but CMPEF holds, unlike the C++ operators, of which only
    // != would.
    r = op != static_cast<uint8_t>(SignalOpcode::CMPEF);
  } else {
    switch (static_cast<SignalOpcode>(op)) {
      case SignalOpcode::CMPEF:
        r = a == b;
        break;
      case SignalOpcode::CMPNEF:
        r = a != b;
        break;
      case SignalOpcode::CMPGF:
        r = a > b;
        break;
      case SignalOpcode::CMPGEF:
        r = a >= b;
        break;
      case SignalOpcode::CMPLF:
        r = a < b;
        break;
      default:
        r = a <= b;
        break;
    }
  }
  return r ? 1.0f : 0.0f;
}

// Works from the whole part: 2.5 gives 3 and 2.4 gives 2.
float round_value(float a) {
  if (a == 0.0f) return a;
  const int64_t r = trunc64(a);
  // At the saturated limit there is nothing to round up to.
  const bool up = static_cast<double>(a) - static_cast<double>(r) >= 0.5 && r < INT64_MAX;
  return static_cast<float>(up ? r + 1 : r);
}

// The forced draw state: -2 stands for the draw state of the aspect shown.
float forced_draw_state(const SignalHead& h, int32_t draw_state) {
  if (draw_state != -2) return static_cast<float>(draw_state);
  // Reads h.state, so a forced aspect must be stored in the head before this runs. The type must
  // not be null; an aspect without a draw state gives 0.
  const int32_t d = aspect_draw_state(*h.type, trunc32(h.state)).draw_state;
  return static_cast<float>(d < 0 ? 0 : d);
}

// Sets the mode before the script runs, but keeps a mode of 2. The group's first head takes the
// next group's mode unless that is 1 or 2. The others take their own group's mode, which
// run_signal_script writes back after a run, so they follow the first head only if it ran earlier.
void apply_chain_mode(SignalHead& h, uint32_t i, const std::vector<SignalGroup>& chain, uint64_t g) {
  if (trunc64(h.mode) == 2) return;
  const SignalGroup& group = chain[g];
  if (group.heads.empty() || group.heads.front() != i) {
    h.mode = group.mode;
  } else if (g + 1 < chain.size()) {
    const float next = chain[g + 1].mode;
    const int64_t n = trunc64(next);
    if (n != 1 && n != 2) h.mode = next;
  }
}

// One run of one script. Registers and arguments start at zero and die with the object, while
// variables live in the caller's store. written_ notes what this run has assigned, so that a read
// of an older value can be told.
class Program {
 public:
  Program(const formats::SignalScript& script, std::vector<float>& store, SignalHead& head,
          CallContext& context)
      : script_(script), store_(store), head_(head), context_(context), written_(script.variables.size(), 0) {
    context_.args = &args_;
  }

  bool run() {
    const auto& program = script_.program;
    uint64_t pc = 0, executed = 0;
    while (pc < program.size() && executed < kMaxInstructions) {
      const formats::SignalInstruction& in = program[pc];
      ++executed;
      track(in);
      // a refers to the variable, head field, register or scratch cell itself, so assigning to it
      // stores the result; b is a copy. Two scratch cells keep two constant operands apart.
      float& a = cell(in.a, scratch_a_);
      const float b = cell(in.b, scratch_b_);
      uint64_t next = pc + 1;
      const uint8_t op = in.opcode;
      switch (op) {
        case 0:
          a = b;
          break;
        case 1:
          a = signal_script_function(context_, in.function);
          // The call uses up its arguments, so the next push starts at the first slot again.
          context_.arg_count = 0;
          break;
        case 2:
          if (context_.arg_count < args_.size()) args_[context_.arg_count++] = a;
          break;
        case 3:
          // A target at or past the end stops the run, as opcode 23 does.
          next = in.target;
          break;
        case 4:
          // The test is on register 0, whatever the operands say.
          if (registers_[0] == 0.0f) next = in.target;
          break;
        case 17:
          a = (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f;
          break;
        case 18:
          a = (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
          break;
        case 19:
          a = trunc64(a) != trunc64(b) ? 1.0f : 0.0f;
          break;
        case 20:
          a = a == 0.0f ? 1.0f : 0.0f;
          break;
        case 21:
          a = std::bit_cast<float>(std::bit_cast<uint32_t>(a) ^ 0x80000000u);
          break;
        case 22:
          a = round_value(a);
          break;
        case 23:
          next = program.size();
          break;
        default:
          if (op >= 5 && op <= 16) a = compare(op, a, b);
          break;
      }
      pc = next;
    }
    return read_old_;
  }

 private:
  bool is_variable(const formats::SignalOperand& o) const {
    return o.kind == SignalOperandKind::Variable && o.index >= 0 &&
           static_cast<size_t>(o.index) < written_.size();
  }
  bool unwritten(const formats::SignalOperand& o) const {
    return is_variable(o) && !written_[static_cast<size_t>(o.index)];
  }
  void mark(const formats::SignalOperand& o) {
    if (is_variable(o)) written_[static_cast<size_t>(o.index)] = 1;
  }
  // Reads are checked before the target is marked, or a variable that feeds its own new value
  // would pass as written. A call only writes a, a move reads b and writes a, and jumps count as
  // neither.
  void track(const formats::SignalInstruction& in) {
    switch (in.opcode) {
      case 1:
        mark(in.a);
        break;
      case 3:
      case 4:
      case 23:
        break;
      case 0:
        if (unwritten(in.b)) read_old_ = true;
        mark(in.a);
        break;
      default:
        if (unwritten(in.a) || unwritten(in.b)) read_old_ = true;
        mark(in.a);
        break;
    }
  }

  // Operands that name nothing writable read the scratch cell; writes to it are lost.
  float& cell(const formats::SignalOperand& o, float& scratch) {
    scratch = 0;
    switch (o.kind) {
      case SignalOperandKind::Variable:
        if (o.index >= 0 && static_cast<size_t>(o.index) < store_.size())
          return store_[static_cast<size_t>(o.index)];
        break;
      case SignalOperandKind::Builtin:
        switch (o.index) {
          case 7:
            // These are the head's live fields, so a script's write is seen by calls later in the
            // same run.
            return head_.state;
          case 8:
            return head_.draw_state;
          case 9:
            return head_.enabled;
          case 13:
            return head_.mode;
          default:
            break;
        }
        break;
      case SignalOperandKind::Constant:
        scratch = o.value;
        break;
      case SignalOperandKind::Register:
        if (o.index >= 0 && static_cast<size_t>(o.index) < registers_.size())
          return registers_[static_cast<size_t>(o.index)];
        break;
      default:
        break;
    }
    return scratch;
  }

  const formats::SignalScript& script_;
  std::vector<float>& store_;
  SignalHead& head_;
  CallContext& context_;
  std::vector<uint8_t> written_;
  std::array<float, 16> registers_{};
  std::array<float, 8> args_{};
  float scratch_a_ = 0;
  float scratch_b_ = 0;
  bool read_old_ = false;
};

}  // namespace

// Returns whether the script read a variable before writing it, and false if no script ran. The
// order matters: mode from the chain, forced mode, script, forced values, and last the limit on
// states under mode 1.
bool run_signal_script(SignalSystem::Impl& impl, std::vector<SignalHead>& heads, uint32_t i,
                       std::vector<SignalGroup>* chain, uint64_t g, const formats::SignalConfig* config,
                       const SignalWalk* walk) {
  if (i >= heads.size()) return false;
  SignalHead& h = heads[i];
  if (!h.script || !h.script->error.empty() || !h.type) return false;
  h.speed = -1;
  const bool has_chain = chain && g < chain->size();
  if (has_chain) apply_chain_mode(h, i, *chain, g);
  const auto forced_it = impl.overrides.find(i);
  const SignalOverride* forced = forced_it == impl.overrides.end() ? nullptr : &forced_it->second;
  if (forced && forced->has_mode) h.mode = forced->mode;

  const int64_t mode = trunc64(h.mode);
  // Modes 2 and 3 bypass the script: the head shows the forced aspect or else 9, with that
  // aspect's speed unless one is forced, and a draw state of -1 unless one is forced.
  if (mode == 2 || mode == 3) {
    h.state = forced && forced->has_aspect ? forced->aspect : 9.0f;
    h.speed =
        forced && forced->has_speed ? forced->speed : aspect_draw_state(*h.type, trunc32(h.state)).speed;
    h.draw_state = forced && forced->has_draw_state ? forced_draw_state(h, forced->draw_state) : -1.0f;
    return false;
  }

  std::vector<float>& store = impl.script_variables[h.script];
  impl.walked_nodes[i].clear();
  impl.walked_junctions[i].clear();
  // A copy, so that this head's own recording lists can be attached without changing the caller's
  // walk.
  SignalWalk run_walk = walk ? *walk : impl.walk(heads);
  run_walk.nodes = &impl.walked_nodes[i];
  run_walk.junctions = &impl.walked_junctions[i];
  CallContext context;
  context.config = config;
  context.heads = &heads;
  context.index = i;
  context.walk = &run_walk;
  context.chain = has_chain ? chain : nullptr;
  context.group = g;
  const bool read_old = Program(*h.script, store, h, context).run();

  if (has_chain) (*chain)[g].mode = h.mode;
  if (forced) {
    if (forced->has_aspect) h.state = forced->aspect;
    if (forced->has_speed) h.speed = forced->speed;
    if (forced->has_draw_state) h.draw_state = forced_draw_state(h, forced->draw_state);
  } else if (has_chain && h.mode != 0.0f && g + 1 < chain->size() && (*chain)[g + 1].mode != h.mode) {
    // A non-zero mode spreads to every later group and its heads, except heads in mode 2. A head
    // with an override does not spread its mode.
    for (uint64_t k = g + 1; k < chain->size(); ++k) {
      (*chain)[k].mode = h.mode;
      for (const uint32_t other : (*chain)[k].heads)
        if (other < heads.size() && trunc64(heads[other].mode) != 2) heads[other].mode = h.mode;
    }
  }

  const int64_t state = trunc64(h.state);
  // Under mode 1 without automatic shunting, states 3 to 7 are lowered to 2, and the speed
  // follows: 5 becomes 2, while 1 and 8 stay.
  if (config && !config->shunting_auto_mode && trunc64(h.mode) == 1 && state >= 3 && state <= 7) {
    h.state = 2;
    const AspectDrawState r = aspect_draw_state(*h.type, 2);
    h.speed = r.speed;
    if (r.draw_state >= 0) h.draw_state = static_cast<float>(r.draw_state);
  }
  return read_old;
}

}  // namespace tarvelo::simulation
