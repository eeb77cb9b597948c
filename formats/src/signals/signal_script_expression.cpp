// Expressions: operators by class from the loosest (assignment) to the tightest (unary); every
// level of nesting to the right of an operator takes the next register.

#include <algorithm>

#include "signal_script_chars.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/signals/signal_script_compiler.h"

namespace tarvelo::formats {

namespace {

// Deep enough for any real script, shallow enough for the stack of a sanitizer build.
constexpr int kMaxNesting = 200;

// Register 0 is "AX" and 7 is "HX". There is no range check here: compile_signal_expression
// refuses a register of 8 or more before code naming it is emitted.
std::string reg_name(int reg) { return std::string{static_cast<char>('A' + reg), 'X'}; }

void emit(SignalCompileContext& ctx, const std::string& line) {
  ctx.listing += line;
  ctx.listing += "\r\n";
}

// Counts one level of nested text for as long as it lives, so the count also falls back when a
// CompileError unwinds through the recursion.
struct NestingGuard {
  explicit NestingGuard(SignalCompileContext& c) : ctx(c) {
    if (++ctx.nesting > kMaxNesting) {
      // The destructor does not run for an object whose constructor throws, so the increment is
      // undone by hand.
      --ctx.nesting;
      throw CompileError("expression nested too deeply");
    }
  }
  ~NestingGuard() { --ctx.nesting; }
  SignalCompileContext& ctx;
};

// Arguments are worked out from left to right, all in the same register, and each is pushed before
// the next one overwrites it. "f(1, 2)" at register 0 gives MOV AX,1; PUSH AX; MOV AX,2; PUSH AX;
// CALL f,AX.
void compile_call(SignalCompileContext& ctx, const SignalToken& call, int reg) {
  const std::string& text = ctx.text;
  const std::size_t inner_end = call.args_end - 1;  // position of the closing ")"
  std::size_t piece = call.args_start;
  // Every comma cuts the arguments; brackets inside are not counted (so "g(a, b)" splits).
  for (std::size_t p = call.args_start; p < inner_end; ++p) {
    if (text[p] == ',') {
      compile_signal_expression_text(ctx, piece, p - piece, reg);
      emit(ctx, "PUSH " + reg_name(reg));
      piece = p + 1;
    }
  }
  // With no comma this piece is the whole argument list. It is pushed only if it held a token, so
  // "f()" emits the CALL alone.
  if (compile_signal_expression_text(ctx, piece, call.args_end - piece, reg)) {
    emit(ctx, "PUSH " + reg_name(reg));
  }
  emit(ctx, "CALL " + narrow_signal_text(text, call.start, call.length) + "," + reg_name(reg));
}

void compile_operand(SignalCompileContext& ctx, const SignalToken& t, int reg) {
  switch (t.kind) {
    case SignalTokenKind::Number:
    case SignalTokenKind::Name:
      emit(ctx, "MOV " + reg_name(reg) + "," + narrow_signal_text(ctx.text, t.start, t.length));
      break;
    case SignalTokenKind::Call:
      compile_call(ctx, t, reg);
      break;
    case SignalTokenKind::Group:
      // Drops both brackets: a group from 4 to 9 has its text at 5 with length 3. The content is
      // scanned afresh and its value lands in the same register.
      compile_signal_expression_text(ctx, t.start + 1, t.end - t.start - 2, reg);
      break;
    case SignalTokenKind::Operator:
      break;
  }
}

}  // namespace

// Returns false, with nothing emitted, when the text holds no token. The early return also keeps
// tokens.size() - 1 below from wrapping around.
bool compile_signal_expression_text(SignalCompileContext& ctx, std::size_t start, std::size_t length,
                                    int reg) {
  NestingGuard guard(ctx);
  std::vector<SignalToken> tokens;
  std::size_t pos = 0;
  SignalToken token;
  while (next_signal_token(ctx, start, pos, length, token)) tokens.push_back(token);
  if (tokens.empty()) return false;
  compile_signal_expression(ctx, tokens, 0, tokens.size() - 1, reg);
  return true;
}

// Splits the range at its loosest operators and recurses into the parts, the right one in reg + 1.
// "x = a > 1" at register 0 splits at "=", then compiles "a > 1" at register 1: a into BX, 1 into
// CX, the comparison on BX,CX, and last MOV x,BX. The range is inclusive and must not be empty.
void compile_signal_expression(SignalCompileContext& ctx, const std::vector<SignalToken>& tokens,
                               std::size_t first, std::size_t last, int reg) {
  if (reg >= 8) throw CompileError("expression needs more than 8 registers");

  bool any_operator = false;
  SignalOpClass lowest = SignalOpClass::Unary;
  for (std::size_t k = first; k <= last; ++k) {
    if (tokens[k].kind != SignalTokenKind::Operator) continue;
    if (!any_operator || tokens[k].op_class < lowest) lowest = tokens[k].op_class;
    any_operator = true;
  }

  if (!any_operator) {
    if (last - first + 1 > 2) throw CompileError("operands without an operator");
    compile_operand(ctx, tokens[first], reg);
    return;
  }
  if (first == last) throw CompileError("an operator alone");

  std::vector<std::size_t> ops;
  for (std::size_t k = first; k <= last; ++k) {
    if (tokens[k].kind == SignalTokenKind::Operator && tokens[k].op_class == lowest) {
      ops.push_back(k);
    }
  }

  // The left side is compiled once, for the first operator. After that reg holds the running
  // result, so "a && b && c" is worked out from left to right, with b and then c in reg + 1.
  bool left_done = false;
  for (std::size_t n = 0; n < ops.size(); ++n) {
    const std::size_t k = ops[n];
    const std::size_t next = n + 1 < ops.size() ? ops[n + 1] : last + 1;
    // Also catches two neighbouring operators of the same class, as in "!!a", where the part
    // between them is empty.
    if (k == last || k + 1 >= next) throw CompileError("operator without a right operand");
    const SignalToken& op = tokens[k];
    const bool binary_value =
        op.op_class == SignalOpClass::Comparison || op.op_class == SignalOpClass::Logical;
    if (binary_value && !left_done) {
      if (k > first) compile_signal_expression(ctx, tokens, first, k - 1, reg);
      left_done = true;
    }
    compile_signal_expression(ctx, tokens, k + 1, next - 1, reg + 1);
    const std::string mnemonic{signal_opcode_mnemonic(op.op)};
    switch (op.op_class) {
      case SignalOpClass::Comparison:
      case SignalOpClass::Logical:
        emit(ctx, mnemonic + " " + reg_name(reg) + "," + reg_name(reg + 1));
        break;
      // The left side is a place to store to, not a value, so it is never compiled; the token just
      // before "=" has to be a plain name.
      case SignalOpClass::Assignment: {
        if (k == first || tokens[k - 1].kind != SignalTokenKind::Name) {
          throw CompileError("assignment to a non-variable");
        }
        const SignalToken& target = tokens[k - 1];
        emit(ctx,
             "MOV " + narrow_signal_text(ctx.text, target.start, target.length) + "," + reg_name(reg + 1));
        break;
      }
      // The operand sits in reg + 1 and is changed there, then copied down, so the result ends up
      // in reg as it does for a comparison.
      case SignalOpClass::Unary:
        emit(ctx, mnemonic + " " + reg_name(reg + 1));
        emit(ctx, "MOV " + reg_name(reg) + "," + reg_name(reg + 1));
        break;
    }
  }
}

}  // namespace tarvelo::formats
