#pragma once
// The signal-script compiler: statements of one SCRIPT block to listing lines (CR LF ended)
// and declarations. Every function here may throw CompileError; only the script-file loader
// calls them from outside this header's tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/formats/signals/signal_compile_error.h"

namespace tarvelo::formats {

struct SignalDeclaration {
  std::string name;
  bool is_extern = false;
  std::uint32_t id = 0;  // built-in id of an extern built-in name, else 0
};

struct SignalCompileContext {
  std::string text;  // the whole file's text, one character per byte
  std::string listing;
  std::vector<SignalDeclaration> declarations;
  int nesting = 0;  // open statement and expression levels, bounded to keep the stack safe
};

enum class SignalTokenKind : std::uint8_t { Number = 1, Call = 2, Name = 3, Group = 4, Operator = 5 };
enum class SignalOpClass : std::uint8_t { Assignment = 0, Logical = 1, Comparison = 2, Unary = 3 };

struct SignalToken {
  SignalTokenKind kind = SignalTokenKind::Number;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t length = 0;  // for a call: the length of the function name
  SignalOpClass op_class = SignalOpClass::Assignment;
  std::uint8_t op = 0;  // the instruction an operator writes (a SignalOpcode), MOV for "="
  std::size_t args_start = 0;
  std::size_t args_end = 0;
  bool binary = true;
};

// Comment pass over a whole file's text, in place; positions do not move.
void unhide_rts_comments(std::string& text);

// Replaces the enumerated names inside [start, start + length) by their values, blank padded.
void replace_signal_enum_names(std::string& text, std::size_t start, std::size_t length);

void compile_signal_statements(SignalCompileContext& ctx, std::size_t start, std::size_t length, int depth);

bool compile_signal_expression_text(SignalCompileContext& ctx, std::size_t start, std::size_t length,
                                    int reg);

// Reads the token at base + position (stopping at base + end); advances position past it.
bool next_signal_token(const SignalCompileContext& ctx, std::size_t base, std::size_t& position,
                       std::size_t end, SignalToken& token);

void compile_signal_expression(SignalCompileContext& ctx, const std::vector<SignalToken>& tokens,
                               std::size_t first, std::size_t last, int reg);

std::string narrow_signal_text(const std::string& text, std::size_t start, std::size_t length);

// End of one statement starting at start, searched before end: the position of its ";" or
// closing "}". With chained set, a following else chain is taken in.
std::optional<std::size_t> find_signal_statement_end(const std::string& text, std::size_t start,
                                                     std::size_t end, bool chained);

}  // namespace tarvelo::formats
