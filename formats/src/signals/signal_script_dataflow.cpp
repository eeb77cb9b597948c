// Marks programs that may read one of their own variables before writing it. Each position
// holds the variables that every path to it has written; paths meet by intersection.

#include <optional>
#include <vector>

#include "tarvelo/formats/signals/signal_script_assembler.h"

namespace tarvelo::formats {

namespace {

using Written = std::vector<bool>;

// An operand that is no variable, or whose index lies outside the set, counts as written, so it
// cannot mark the program.
bool reads_unwritten(const SignalOperand& op, const Written& s) {
  return op.kind == SignalOperandKind::Variable && op.index >= 0 &&
         static_cast<std::size_t>(op.index) < s.size() && !s[static_cast<std::size_t>(op.index)];
}

void write(const SignalOperand& op, Written& s) {
  if (op.kind == SignalOperandKind::Variable && op.index >= 0 &&
      static_cast<std::size_t>(op.index) < s.size()) {
    s[static_cast<std::size_t>(op.index)] = true;
  }
}

// The first path to reach a position copies its set; later paths can only clear entries. With two
// variables, a path that wrote both meeting one that wrote only the first leaves {true, false}.
// Every set descends from the one at position 0, so the sizes agree.
void merge(std::vector<std::optional<Written>>& sets, std::size_t at, const Written& s) {
  if (at >= sets.size()) return;
  auto& target = sets[at];
  if (!target) {
    target = s;
    return;
  }
  for (std::size_t i = 0; i < s.size(); ++i) (*target)[i] = (*target)[i] && s[i];
}

}  // namespace

bool analyse_signal_program(const SignalScript& script) {
  if (script.variables.empty()) return false;
  const std::size_t n = script.program.size();
  // One slot more than there are instructions, so the last one can flow on to i + 1 and a jump may
  // aim at the end.
  std::vector<std::optional<Written>> sets(n + 1);
  sets[0] = Written(script.variables.size(), false);

  for (std::size_t i = 0; i < n; ++i) {
    // No path met so far leads here, as with code after a RET that nothing jumps to, so its reads
    // do not count.
    if (!sets[i]) continue;
    Written s = *sets[i];
    const SignalInstruction& ins = script.program[i];
    bool flows_on = true;
    switch (static_cast<SignalOpcode>(ins.opcode)) {
      case SignalOpcode::MOV:
        // The read is tested before the write; otherwise a MOV of an unwritten variable onto
        // itself would pass.
        if (reads_unwritten(ins.b, s)) return true;
        write(ins.a, s);
        break;
      case SignalOpcode::CALL:
        write(ins.a, s);
        break;
      case SignalOpcode::JMP:
        merge(sets, ins.target, s);
        flows_on = false;
        break;
      case SignalOpcode::RET:
        flows_on = false;
        break;
      case SignalOpcode::JZ:
        merge(sets, ins.target, s);
        break;
      default:
        if (reads_unwritten(ins.a, s) || reads_unwritten(ins.b, s)) return true;
        break;
    }
    if (flows_on) merge(sets, i + 1, s);
    sets[i].reset();  // visited once; its set is no longer needed
  }
  return false;
}

}  // namespace tarvelo::formats
