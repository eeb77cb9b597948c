// Statements of a SCRIPT block: declarations, if/else, return and expression statements. The
// scanner is forgiving: text that starts no known statement is stepped over.

#include <algorithm>
#include <optional>

#include "signal_script_chars.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/signals/signal_script_compiler.h"

namespace tarvelo::formats {

using namespace script_chars;

namespace {

// Shares the nesting count with expressions, whose own bound is higher.
constexpr int kMaxStatementNesting = 100;

// The line end must stay CR LF, as the assembler splits the listing on exactly that pair.
void emit(SignalCompileContext& ctx, const std::string& line) {
  ctx.listing += line;
  ctx.listing += "\r\n";
}

// Returns end when no word is left, which callers test for.
std::size_t next_word_start(const std::string& text, std::size_t pos, std::size_t end) {
  while (pos < end && !is_word_start(at(text, pos))) ++pos;
  return pos;
}

// End of the word at pos: a bracketed group or a run of word characters. None when the group
// does not close or the word runs past the end of the range.
std::optional<std::size_t> read_word(const std::string& text, std::size_t pos, std::size_t end) {
  if (at(text, pos) == '(') {
    std::size_t after = 0;
    if (!match_bracket(text, pos, end, after)) return std::nullopt;
    return after;
  }
  std::size_t q = pos;
  while (q < text.size() && is_word_char(at(text, q))) ++q;
  if (q > end) return std::nullopt;
  return q;
}

std::size_t skip_blanks(const std::string& text, std::size_t pos, std::size_t end) {
  while (pos < end && is_blank(at(text, pos))) ++pos;
  return pos;
}

// Counts nesting for the life of one compile_signal_statements call. The constructor takes its own
// step back before it throws, because the destructor doesn't run for an object whose constructor
// failed.
struct StatementGuard {
  explicit StatementGuard(SignalCompileContext& c) : ctx(c) {
    if (++ctx.nesting > kMaxStatementNesting) {
      --ctx.nesting;
      throw CompileError("statements nested too deeply");
    }
  }
  ~StatementGuard() { --ctx.nesting; }
  SignalCompileContext& ctx;
};

// Handles what follows "float" and returns where scanning goes on. After "extern" the record
// already exists and is completed here; otherwise a new one is added. For "extern float state;"
// the record gets the name and id 7.
std::size_t compile_declaration(SignalCompileContext& ctx, std::size_t word_end, std::size_t end,
                                bool extern_pending) {
  std::string& text = ctx.text;
  if (!extern_pending) ctx.declarations.push_back({});
  const std::size_t name_start = next_word_start(text, word_end, end);
  if (name_start >= end) throw CompileError("declaration without a name");
  const auto name_end = read_word(text, name_start, end);
  if (!name_end) throw CompileError("declaration without a name");

  SignalDeclaration& decl = ctx.declarations.back();
  decl.name = narrow_signal_text(text, name_start, *name_end - name_start);
  if (decl.is_extern) decl.id = signal_builtin_id(decl.name);
  // A copy, because decl refers into a vector and would dangle if that vector grew during the
  // expression compile below.
  const std::string name = decl.name;

  const std::size_t decl_end = find_signal_statement_end(text, *name_end, end, false).value_or(end);
  std::size_t q = *name_end;
  while (q < decl_end && !is_declaration_operator(at(text, q))) ++q;
  if (q >= decl_end) return decl_end;
  // With an operator other than "=" no code is emitted, and scanning resumes after the run of
  // operator characters.
  if (text[q] != '=') {
    while (q < text.size() && is_declaration_operator(at(text, q))) ++q;
    return q;
  }
  compile_signal_expression_text(ctx, q + 1, decl_end - (q + 1), 0);
  // The expression's value is taken from AX, so this line has to come directly after its code.
  emit(ctx, "MOV " + name + ",AX");
  return decl_end;
}

// Emits the condition, "JZ if0", the body, "JMP else0", ":if0", the else part if there is one, and
// ":else0", with the depth as the number. The assembler pairs equal names in order, which works
// because an if at one depth is finished before the next at that depth begins.
std::size_t compile_if(SignalCompileContext& ctx, std::size_t word_end, std::size_t end, int depth) {
  std::string& text = ctx.text;
  const std::string d = std::to_string(depth);

  std::size_t cond_end = word_end;
  const std::size_t cond_start = next_word_start(text, word_end, end);
  if (cond_start < end) {
    const auto after = read_word(text, cond_start, end);
    if (!after) {
      // A condition whose bracket never closes has no tokens and leaves no room for a body.
      cond_end = end;
    } else {
      cond_end = *after;
      // Drops the first and last character, the brackets, so "(a)" passes on just "a".
      if (cond_end - cond_start >= 2) {
        compile_signal_expression_text(ctx, cond_start + 1, cond_end - cond_start - 2, 0);
      }
    }
  }
  emit(ctx, "JZ if" + d);

  const std::size_t body = skip_blanks(text, cond_end, end);
  if (body >= end) throw CompileError("if without a statement");
  // Not chained, so the end found is that of the body alone and a following else is left for the
  // step below.
  const auto body_end = find_signal_statement_end(text, body, end, false);
  if (!body_end) throw CompileError("if without a statement");
  // The end position is that of the closing ";" or "}" itself, hence the + 1. The deeper level
  // gives nested ifs their own label names.
  compile_signal_statements(ctx, body, *body_end - body + 1, depth + 1);
  emit(ctx, "JMP else" + d);
  emit(ctx, ":if" + d);

  std::size_t next = skip_blanks(text, *body_end + 1, end);
  if (next < end && text.compare(next, 4, "else") == 0) {
    const std::size_t part = skip_blanks(text, next + 4, end);
    // Chained, so in "else if (b) x; else y;" the whole rest belongs to this else part and is
    // compiled as one nested if.
    const auto part_end = find_signal_statement_end(text, part, end, true);
    if (!part_end) throw CompileError("else without a statement");
    compile_signal_statements(ctx, part, *part_end - part + 1, depth + 1);
    next = *part_end + 1;
  }
  // Written even without an else, since the JMP above needs its target.
  emit(ctx, ":else" + d);
  return next;
}

}  // namespace

// Gives the position of the last character of a statement: 3 for "a=1;" and 3 for "{a;}", where
// the inner ";" is passed over at depth 1. With chained set it goes on through each else that
// follows.
std::optional<std::size_t> find_signal_statement_end(const std::string& text, std::size_t start,
                                                     std::size_t end, bool chained) {
  end = std::min(end, text.size());
  std::optional<std::size_t> result;
  std::size_t from = start;
  while (true) {
    int depth = 0;
    std::optional<std::size_t> found;
    for (std::size_t p = from; p < end; ++p) {
      const char c = text[p];
      if (c == ';' && depth == 0) {
        found = p;
        break;
      }
      if (c == '}') {
        // Depth 0 ends here as well: the brace then belongs to an enclosing block, and a statement
        // can't reach past it.
        if (depth <= 1) {
          found = p;
          break;
        }
        --depth;
      } else if (c == '{') {
        ++depth;
      }
    }
    // A chain whose last else has no end has no end as a whole.
    if (!found) return std::nullopt;
    result = found;
    if (!chained) return result;
    const std::size_t q = skip_blanks(text, *found + 1, end);
    if (q >= end || text.compare(q, 4, "else") != 0) return result;
    from = q;
  }
}

// Compiles the statements of one range, calling itself through compile_if for bodies and else
// parts. All output goes to ctx.
void compile_signal_statements(SignalCompileContext& ctx, std::size_t start, std::size_t length, int depth) {
  StatementGuard guard(ctx);
  std::string& text = ctx.text;
  if (start >= text.size()) return;
  // Limiting the length before the addition keeps start + length from overflowing.
  const std::size_t end = start + std::min(length, text.size() - start);
  // Runs before the scan so that expressions see numbers in place of the names. It overwrites in
  // place, so end stays valid.
  replace_signal_enum_names(text, start, end - start);

  bool extern_pending = false;
  std::size_t pos = start;
  while (true) {
    pos = next_word_start(text, pos, end);
    if (pos >= end) return;
    const auto word_end = read_word(text, pos, end);
    if (!word_end) return;
    const std::string word = narrow_signal_text(text, pos, *word_end - pos);

    if (word == "extern") {
      // The record is added before its name is known; the flag tells the next "float" to fill it.
      ctx.declarations.push_back({"", true, 0});
      extern_pending = true;
      pos = *word_end;
    } else if (word == "float") {
      pos = compile_declaration(ctx, *word_end, end, extern_pending);
      extern_pending = false;
    } else if (word == "if") {
      pos = compile_if(ctx, *word_end, end, depth);
    } else if (word == "return") {
      emit(ctx, "RET");
      pos = *word_end;
    } else if (word.size() >= 2 && at(text, pos + 1) >= 65) {
      const std::size_t semi = text.find(';', pos);
      if (semi == std::string::npos) throw CompileError("statement without ';'");
      compile_signal_expression_text(ctx, pos, semi - pos, 0);
      // Left on the ";", which starts no word, so the next search steps over it.
      pos = semi;
    } else {
      pos = *word_end;
    }
  }
}

}  // namespace tarvelo::formats
