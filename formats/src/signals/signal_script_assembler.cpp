// Listing lines to instruction records. Labels bind to jumps by name and in order, since the
// compiler writes the same label name many times.

#include "tarvelo/formats/signals/signal_script_assembler.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "signal_numbers.h"

namespace tarvelo::formats {

namespace {

// A label line of the listing. Its index is the position of the instruction that follows it, which
// equals the program size when the label comes last.
struct Label {
  std::string name;
  std::uint32_t index = 0;
  bool used = false;
};

// A jump whose target is still open, remembered by its position in the program.
struct PendingJump {
  std::uint64_t instruction = 0;
  std::string label;
};

// The loop runs to the end on purpose of the result: with several extern declarations of one name,
// the last decides the id. An id that isn't a built-in function is refused, so "state" can't be
// called.
std::uint8_t function_id(const std::vector<SignalDeclaration>& declarations, std::string_view name) {
  std::uint32_t id = 0;
  bool found = false;
  for (const auto& d : declarations) {
    if (d.is_extern && d.name == name) {
      id = d.id;
      found = true;
    }
  }
  if (!found || !signal_builtin_is_function(id)) {
    throw CompileError("call of unknown function " + std::string(name));
  }
  return static_cast<std::uint8_t>(id);
}

}  // namespace

// Tries a register first, then a constant, then the declared names, so a variable called "AX"
// can't be reached by name. Registers AX to HX give the indexes 0 to 7.
SignalOperand parse_signal_operand(const std::vector<SignalDeclaration>& declarations,
                                   const SignalScript& script, std::string_view text) {
  SignalOperand op;
  if (text.size() == 2 && text[0] >= 'A' && text[0] <= 'H' && text[1] == 'X') {
    op.kind = SignalOperandKind::Register;
    op.index = text[0] - 'A';
    return op;
  }
  if (!text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) {
    op.kind = SignalOperandKind::Constant;
    op.value = signal_numbers::leading_float(text);
    return op;
  }
  for (const auto& d : declarations) {
    if (d.name != text || text.empty()) continue;
    // A script's own variable is addressed by its slot in script.variables, an extern one by its
    // built-in id. An extern that names a function matches neither case and ends in the error
    // below.
    if (!d.is_extern) {
      const auto it = std::find(script.variables.begin(), script.variables.end(), d.name);
      if (it == script.variables.end()) continue;  // cannot happen: variables come first
      op.kind = SignalOperandKind::Variable;
      op.index = static_cast<std::int32_t>(it - script.variables.begin());
      return op;
    }
    if (signal_builtin_is_variable(d.id)) {
      op.kind = SignalOperandKind::Builtin;
      op.index = static_cast<std::int32_t>(d.id);
      return op;
    }
  }
  throw CompileError("unknown name '" + std::string(text) + "'");
}

// Expects script.listing to be filled and works in two passes: the first turns lines into
// instructions and notes labels and jumps, the second fills in the jump targets. Two passes are
// needed because a jump usually comes before its label.
void assemble_signal_script(SignalScript& script, const std::vector<SignalDeclaration>& declarations) {
  for (const auto& d : declarations) {
    if (d.is_extern || d.name.empty()) continue;
    // Slots are handed out before any operand is parsed, since operands look them up. A name
    // declared twice shares one slot.
    if (std::find(script.variables.begin(), script.variables.end(), d.name) == script.variables.end()) {
      script.variables.push_back(d.name);
    }
  }

  std::vector<Label> labels;
  std::vector<PendingJump> jumps;
  // A view into the script's own text, so listing must not be changed while the loop runs.
  const std::string_view listing = script.listing;
  std::size_t pos = 0;
  while (pos < listing.size()) {
    std::size_t eol = listing.find("\r\n", pos);
    const std::size_t next = eol == std::string_view::npos ? listing.size() : eol + 2;
    if (eol == std::string_view::npos) eol = listing.size();
    const std::string_view line = listing.substr(pos, eol - pos);
    pos = next;
    if (line.empty()) continue;
    // Labels take up no room in the program: the current size is the position the next instruction
    // will get.
    if (line[0] == ':') {
      labels.push_back(
          {std::string(line.substr(1)), static_cast<std::uint32_t>(script.program.size()), false});
      continue;
    }

    // "MOV speed,AX" splits into MOV, speed and AX. Without a blank or comma the later parts are
    // simply empty, and an operand that is required but empty fails in parse_signal_operand.
    const std::size_t blank = line.find(' ');
    const std::string_view mnemonic = line.substr(0, blank);
    const std::string_view operands =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    const std::size_t comma = operands.find(',');
    const std::string_view op1 = operands.substr(0, comma);
    const std::string_view op2 =
        comma == std::string_view::npos ? std::string_view{} : operands.substr(comma + 1);

    const auto opcode = signal_opcode_from_mnemonic(mnemonic);
    if (!opcode) throw CompileError("unknown instruction " + std::string(mnemonic));

    SignalInstruction ins;
    ins.opcode = static_cast<std::uint8_t>(*opcode);
    switch (*opcode) {
      case SignalOpcode::CALL: {
        ins.function = function_id(declarations, op1);
        ins.a = parse_signal_operand(declarations, script, op2);
        // Each function is listed once, in the order of first call.
        if (std::find(script.called_functions.begin(), script.called_functions.end(), ins.function) ==
            script.called_functions.end()) {
          script.called_functions.push_back(ins.function);
        }
        break;
      }
      case SignalOpcode::PUSH:
      case SignalOpcode::NOT:
      case SignalOpcode::NEG:
      case SignalOpcode::ROUND:
        ins.a = parse_signal_operand(declarations, script, op1);
        break;
      case SignalOpcode::JMP:
      case SignalOpcode::JZ:
        // The size is taken before the push below, so it is the position of this very jump.
        jumps.push_back({script.program.size(), std::string(op1)});
        break;
      case SignalOpcode::RET:
        break;
      default:  // MOV, the comparisons, AND, OR, XOR
        ins.a = parse_signal_operand(declarations, script, op1);
        ins.b = parse_signal_operand(declarations, script, op2);
        break;
    }
    script.program.push_back(ins);
  }

  // The n-th jump naming a label takes the n-th label line of that name.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < labels.size(); ++i) by_name[labels[i].name].push_back(i);
  std::unordered_map<std::string, std::size_t> taken;
  for (const auto& jump : jumps) {
    const auto found = by_name.find(jump.label);
    // A new entry starts at 0, so this counts how many jumps to the name have been bound. With two
    // ifs in a row there are two "JZ if0" and two ":if0"; the second jump finds 1 here and takes
    // the second label.
    std::size_t& next = taken[jump.label];
    if (found == by_name.end() || next >= found->second.size()) {
      throw CompileError("jump to a missing label " + jump.label);
    }
    Label& label = labels[found->second[next++]];
    label.used = true;
    script.program[jump.instruction].target = label.index;
  }
}

}  // namespace tarvelo::formats
