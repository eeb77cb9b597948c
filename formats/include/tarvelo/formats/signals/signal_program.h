#pragma once
// Compiled signal scripts: the instruction records that the assembler produces from a listing
// and the interpreter runs for every head of a signal type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

enum class SignalOperandKind : std::uint8_t {
  None = 0,
  Variable = 1,  // index = position in SignalScript::variables
  Builtin = 2,   // index = built-in variable id (7, 8, 9, 13)
  Constant = 3,  // value holds the number
  Register = 4,  // index = 0 (AX) .. 7 (HX)
};

struct SignalOperand {
  SignalOperandKind kind = SignalOperandKind::None;
  std::int32_t index = 0;
  float value = 0.0f;
};

enum class SignalOpcode : std::uint8_t {
  MOV = 0,
  CALL,
  PUSH,
  JMP,
  JZ,
  CMPE,
  CMPNE,
  CMPG,
  CMPGE,
  CMPL,
  CMPLE,
  CMPEF,
  CMPNEF,
  CMPGF,
  CMPGEF,
  CMPLF,
  CMPLEF,
  AND,
  OR,
  XOR,
  NOT,
  NEG,
  ROUND,
  RET,
};
inline constexpr int kSignalOpcodeCount = 24;

struct SignalInstruction {
  std::uint8_t opcode = 0;  // a SignalOpcode
  SignalOperand a;
  SignalOperand b;
  std::uint8_t function = 0;  // CALL only: built-in function id
  std::uint32_t target = 0;   // JMP and JZ only: instruction index
};

// Built-in names of the script language. Ids 7, 8, 9 and 13 are variables, the rest functions.
enum class SignalBuiltin : std::uint8_t {
  block_state = 1,
  route_set = 2,
  next_sig_lr = 3,
  next_sig_mr = 4,
  def_draw_state = 5,
  sig_feature = 6,
  state = 7,
  draw_state = 8,
  enabled = 9,
  dist_multi_sig_mr = 10,
  this_sig_mr = 11,
  this_sig_lr = 12,
  signal_mode = 13,
};

// Id of a built-in name (exact, case-sensitive); 0 for any other name.
std::uint8_t signal_builtin_id(std::string_view name);
// Name of a built-in id; empty for 0 and unknown ids.
std::string_view signal_builtin_name(std::uint8_t id);
bool signal_builtin_is_variable(std::uint32_t id);
bool signal_builtin_is_function(std::uint32_t id);

// Mnemonic of an opcode ("MOV" .. "RET"); empty above 23.
std::string_view signal_opcode_mnemonic(std::uint8_t opcode);
// Exact, case-sensitive lookup of a mnemonic.
std::optional<SignalOpcode> signal_opcode_from_mnemonic(std::string_view mnemonic);

struct SignalScript {
  std::string name;     // signal type name, UTF-8, lower-cased
  std::string listing;  // compiler output, lines ended by CR LF
  std::vector<SignalInstruction> program{};
  std::vector<std::string> variables{};  // the script's own float variables
  bool reads_local_before_write = false;
  std::vector<std::uint8_t> called_functions{};
  std::string error{};  // empty when the script compiled and assembled
};

struct SignalScriptFile {
  std::vector<SignalScript> scripts;
  std::vector<std::string> messages;

  // The script of a signal type, matched through lower_signal_name; null when none.
  const SignalScript* find_script(std::string_view name) const;
  // All scripts in order, each as "SCRIPT name", CR LF CR LF, its listing, CR LF CR LF.
  std::string listing() const;
};

}  // namespace tarvelo::formats
