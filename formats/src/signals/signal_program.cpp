/*
 * Holds the tables that tie the numeric ids of built-ins and opcodes to their names, and the
 * lookups in both directions that the script compiler and assembler share. It also finds a script
 * by name and joins the listings of a whole script file into one text.
 */
#include "tarvelo/formats/signals/signal_program.h"

#include <array>

#include "tarvelo/formats/signals/signal_name.h"

namespace tarvelo::formats {

namespace {

// The position is the id, so "state" is 7. Slot 0 is empty because id 0 means no built-in.
constexpr std::array<std::string_view, 14> kBuiltinNames = {
    "",      "block_state", "route_set", "next_sig_lr",       "next_sig_mr", "def_draw_state", "sig_feature",
    "state", "draw_state",  "enabled",   "dist_multi_sig_mr", "this_sig_mr", "this_sig_lr",    "signal_mode",
};

// The position is converted straight to SignalOpcode, so the order must follow that enum.
constexpr std::array<std::string_view, kSignalOpcodeCount> kMnemonics = {
    "MOV",    "CALL", "PUSH",  "JMP",   "JZ",     "CMPE",  "CMPNE",  "CMPG",
    "CMPGE",  "CMPL", "CMPLE", "CMPEF", "CMPNEF", "CMPGF", "CMPGEF", "CMPLF",
    "CMPLEF", "AND",  "OR",    "XOR",   "NOT",    "NEG",   "ROUND",  "RET",
};

}  // namespace

std::uint8_t signal_builtin_id(std::string_view name) {
  if (name.empty()) return 0;
  for (std::size_t id = 1; id < kBuiltinNames.size(); ++id) {
    if (kBuiltinNames[id] == name) return static_cast<std::uint8_t>(id);
  }
  return 0;
}

std::string_view signal_builtin_name(std::uint8_t id) {
  return id < kBuiltinNames.size() ? kBuiltinNames[id] : std::string_view{};
}

// These ids are state, draw_state, enabled and signal_mode; the other ids from 1 to 12 are
// functions.
bool signal_builtin_is_variable(std::uint32_t id) { return id == 7 || id == 8 || id == 9 || id == 13; }

bool signal_builtin_is_function(std::uint32_t id) {
  return id >= 1 && id <= 13 && !signal_builtin_is_variable(id);
}

std::string_view signal_opcode_mnemonic(std::uint8_t opcode) {
  return opcode < kMnemonics.size() ? kMnemonics[opcode] : std::string_view{};
}

std::optional<SignalOpcode> signal_opcode_from_mnemonic(std::string_view mnemonic) {
  for (std::size_t i = 0; i < kMnemonics.size(); ++i) {
    if (kMnemonics[i] == mnemonic) return static_cast<SignalOpcode>(i);
  }
  return std::nullopt;
}

const SignalScript* SignalScriptFile::find_script(std::string_view name) const {
  // Only the wanted name is lowered, so script.name must already be stored in that form.
  const std::string key = lower_signal_name(name);
  for (const auto& script : scripts) {
    if (script.name == key) return &script;
  }
  return nullptr;
}

std::string SignalScriptFile::listing() const {
  std::string out;
  for (const auto& script : scripts) {
    out += "SCRIPT ";
    out += script.name;
    out += "\r\n\r\n";
    out += script.listing;
    out += "\r\n\r\n";
  }
  return out;
}

}  // namespace tarvelo::formats
