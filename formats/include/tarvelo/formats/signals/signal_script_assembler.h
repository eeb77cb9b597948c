#pragma once
// The signal-script assembler: a listing and the compiler's declarations to a program, and the
// data-flow pass that marks reads of the script's own variables before any write. Both may
// throw CompileError; the script-file loader records it per script.

#include <string_view>
#include <vector>

#include "tarvelo/formats/signals/signal_compile_error.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/signals/signal_script_compiler.h"

namespace tarvelo::formats {

void assemble_signal_script(SignalScript& script, const std::vector<SignalDeclaration>& declarations);

SignalOperand parse_signal_operand(const std::vector<SignalDeclaration>& declarations,
                                   const SignalScript& script, std::string_view text);

bool analyse_signal_program(const SignalScript& script);

}  // namespace tarvelo::formats
