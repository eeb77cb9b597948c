// The expression scanner: numbers, names, calls, bracketed groups and operators.

#include <algorithm>
#include <array>
#include <string_view>

#include "signal_script_chars.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/signals/signal_script_compiler.h"

namespace tarvelo::formats {

using namespace script_chars;

namespace {

// One way to write an operator. op_class decides where an expression is split, op which
// instruction comes out. The scanner takes the first entry that matches, so a spelling must stand
// before its own prefixes: with "==" ahead of "==#", the "#" would be left over as a unary
// operator.
struct OperatorSpelling {
  std::string_view text;
  SignalOpClass op_class;
  SignalOpcode op;
};

// Longest spellings first: three characters, then two, then one.
constexpr std::array<OperatorSpelling, 20> kOperators = {{
    {"==#", SignalOpClass::Comparison, SignalOpcode::CMPE},
    {"!=#", SignalOpClass::Comparison, SignalOpcode::CMPNE},
    {">=#", SignalOpClass::Comparison, SignalOpcode::CMPGE},
    {"<=#", SignalOpClass::Comparison, SignalOpcode::CMPLE},
    {"==", SignalOpClass::Comparison, SignalOpcode::CMPEF},
    {"!=", SignalOpClass::Comparison, SignalOpcode::CMPNEF},
    {">=", SignalOpClass::Comparison, SignalOpcode::CMPGEF},
    {"<=", SignalOpClass::Comparison, SignalOpcode::CMPLEF},
    {">#", SignalOpClass::Comparison, SignalOpcode::CMPG},
    {"<#", SignalOpClass::Comparison, SignalOpcode::CMPL},
    {"&&", SignalOpClass::Logical, SignalOpcode::AND},
    {"||", SignalOpClass::Logical, SignalOpcode::OR},
    {">", SignalOpClass::Comparison, SignalOpcode::CMPGF},
    {"<", SignalOpClass::Comparison, SignalOpcode::CMPLF},
    {"=", SignalOpClass::Assignment, SignalOpcode::MOV},
    {"!", SignalOpClass::Unary, SignalOpcode::NOT},
    {"-", SignalOpClass::Unary, SignalOpcode::NEG},
    {"#", SignalOpClass::Unary, SignalOpcode::ROUND},
    {"&", SignalOpClass::Logical, SignalOpcode::AND},  // refused below
    {"|", SignalOpClass::Logical, SignalOpcode::OR},   // refused below
}};

}  // namespace

std::string narrow_signal_text(const std::string& text, std::size_t start, std::size_t length) {
  if (start >= text.size()) return {};
  std::string out = text.substr(start, length);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 128) c = '?';
  }
  return out;
}

// base is an offset into ctx.text, while position and end count from base; the offsets stored in
// the token are again offsets into ctx.text. Each call moves position past the token it returns,
// so the caller passes the same variable until the result is false.
bool next_signal_token(const SignalCompileContext& ctx, std::size_t base, std::size_t& position,
                       std::size_t end, SignalToken& token) {
  const std::string& text = ctx.text;
  const std::size_t limit = std::min(base + end, text.size());
  std::size_t p = base + position;
  if (p >= limit) return false;
  while (p < limit && is_blank(at(text, p))) ++p;
  position = p - base;
  if (p >= limit) return false;

  // The caller reuses one token for the whole scan, so fields left from the previous one must be
  // cleared.
  token = SignalToken{};
  token.start = p;
  const unsigned c = at(text, p);
  if (is_number_char(c)) {
    std::size_t q = p;
    while (q < limit && is_number_char(at(text, q))) ++q;
    token.kind = SignalTokenKind::Number;
    token.end = q;
  } else if (is_name_start(c)) {
    std::size_t q = p;
    while (q < limit && is_name_char(at(text, q))) ++q;
    // Blanks may stand between a name and its bracket: "f (x)" is a call just like "f(x)".
    std::size_t r = q;
    while (r < limit && is_blank(at(text, r))) ++r;
    if (r < limit && text[r] == '(') {
      std::size_t after = 0;
      // The bracket has to close before limit, inside the piece being scanned, not merely
      // somewhere later in the script.
      if (!match_bracket(text, r, limit, after)) throw CompileError("unbalanced call brackets");
      token.kind = SignalTokenKind::Call;
      token.end = after;
      // For a call, length covers the name alone, while end and args_end lie past the closing
      // bracket. In "f(x)" at offset 0 the length is 1, args_start is 2 and args_end is 4.
      token.length = q - p;
      token.args_start = r + 1;
      token.args_end = after;
      position = after - base;
      return true;
    }
    token.kind = SignalTokenKind::Name;
    token.end = q;
  } else if (c == '(') {
    // The whole bracket becomes one token, so operators inside it cannot split the expression
    // around it; compile_operand scans the content later.
    std::size_t after = 0;
    if (!match_bracket(text, p, limit, after)) throw CompileError("unbalanced brackets");
    token.kind = SignalTokenKind::Group;
    token.end = after;
  } else if (is_operator_start(c)) {
    const OperatorSpelling* found = nullptr;
    for (const auto& op : kOperators) {
      // The size test keeps a spelling from borrowing characters that lie beyond limit.
      if (p + op.text.size() <= limit && text.compare(p, op.text.size(), op.text) == 0) {
        found = &op;
        break;
      }
    }
    if (found == nullptr || found->text == "&" || found->text == "|") {
      throw CompileError("unknown operator");
    }
    token.kind = SignalTokenKind::Operator;
    token.end = p + found->text.size();
    token.op_class = found->op_class;
    token.op = static_cast<std::uint8_t>(found->op);
    token.binary = found->op_class != SignalOpClass::Unary;
  } else {
    // A character that begins no token ends the scan without an error; the tokens read so far are
    // then compiled.
    return false;
  }
  if (token.kind != SignalTokenKind::Call) token.length = token.end - token.start;
  position = token.end - base;
  return true;
}

}  // namespace tarvelo::formats
