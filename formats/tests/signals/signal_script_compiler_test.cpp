// The signal-script compiler against listings worked out by hand, and its error texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvelo/formats/signals/signal_script_compiler.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

using testing::read_fixture;

// Compiles script statements to a register listing and compares that text, or the error, with what
// was worked out by hand. Small cases fill a SignalCompileContext themselves and call a single
// compiler stage, either the statement scanner or the expression compiler. The golden and error
// fixtures go through compile_signal_script_file instead, which adds assembly and turns a
// CompileError into the script's error and a message. Expected lines are written without line ends
// and get their CRLF here.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Compiles statements as one block's text at depth 0.
std::string compile(const std::string& statements) {
  SignalCompileContext ctx;
  ctx.text = statements;
  // This has to come before compiling, as it rewrites the comments in place and the scanner then
  // reads the changed text.
  unhide_rts_comments(ctx.text);
  compile_signal_statements(ctx, 0, ctx.text.size(), 0);
  return ctx.listing;
}

// The listing written before the error is lost with the context inside compile; a test that needs
// it must keep a context of its own.
std::string compile_error(const std::string& statements) {
  try {
    compile(statements);
  } catch (const CompileError& e) {
    return e.what();
  }
  return "";
}

// The parameter is the base name of a .dat and .lst pair and also the name that the script inside
// must have, so a new entry needs both files and a matching SCRIPT line.
class GoldenListing : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenListing, MatchesByteForByte) {
  const std::string name = GetParam();
  const std::string bytes = read_fixture("signal/golden/" + name + ".dat");
  const std::string expected = read_fixture("signal/golden/" + name + ".lst");
  // Without these two checks, an empty source and an empty listing could agree with each other and
  // prove nothing.
  ASSERT_FALSE(bytes.empty());
  ASSERT_FALSE(expected.empty());
  const SignalScriptFile file = compile_signal_script_file(bytes, nullptr);
  ASSERT_EQ(file.scripts.size(), 1u);
  const SignalScript& s = file.scripts[0];
  EXPECT_EQ(s.name, name);
  EXPECT_EQ(s.error, "");
  EXPECT_TRUE(file.messages.empty());
  EXPECT_EQ(s.listing, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenListing,
                         ::testing::Values("example", "logic", "calls", "else_chain", "unary", "comments",
                                           "declarations", "comparisons"));

TEST(SignalScriptCompiler, WorkedExampleAssemblesToElevenInstructions) {
  const SignalScriptFile file =
      compile_signal_script_file(read_fixture("signal/golden/example.dat"), nullptr);
  ASSERT_EQ(file.scripts.size(), 1u);
  const SignalScript& s = file.scripts[0];
  using K = SignalOperandKind;
  // The order of the fields is the order of the initialisers below. ak and ai are compared with
  // operand a; bk, bi and bv with operand b. What an instruction does not use is expected to be
  // zero.
  struct Want {
    SignalOpcode op;
    K ak;
    int ai;
    K bk;
    int bi;
    float bv;
    std::uint8_t fn;
    std::uint32_t target;
  };
  // JZ at 5 jumps to 9, over the two moves and the JMP of the first branch. JMP at 8 jumps to 11,
  // the program's length, which is how a jump to the end looks.
  const std::vector<Want> want = {
      {SignalOpcode::CALL, K::Register, 1, K::None, 0, 0, 1, 0},
      {SignalOpcode::MOV, K::Variable, 0, K::Register, 1, 0, 0, 0},
      {SignalOpcode::MOV, K::Register, 0, K::Variable, 0, 0, 0, 0},
      {SignalOpcode::MOV, K::Register, 1, K::Constant, 0, 0, 0, 0},
      {SignalOpcode::CMPE, K::Register, 0, K::Register, 1, 0, 0, 0},
      {SignalOpcode::JZ, K::None, 0, K::None, 0, 0, 0, 9},
      {SignalOpcode::MOV, K::Register, 1, K::Constant, 0, 6, 0, 0},
      {SignalOpcode::MOV, K::Builtin, 7, K::Register, 1, 0, 0, 0},
      {SignalOpcode::JMP, K::None, 0, K::None, 0, 0, 0, 11},
      {SignalOpcode::MOV, K::Register, 1, K::Constant, 0, 0, 0, 0},
      {SignalOpcode::MOV, K::Builtin, 7, K::Register, 1, 0, 0, 0},
  };
  ASSERT_EQ(s.program.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const SignalInstruction& ins = s.program[i];
    EXPECT_EQ(ins.opcode, static_cast<std::uint8_t>(want[i].op));
    EXPECT_EQ(ins.a.kind, want[i].ak);
    EXPECT_EQ(ins.a.index, want[i].ai);
    EXPECT_EQ(ins.b.kind, want[i].bk);
    EXPECT_EQ(ins.b.index, want[i].bi);
    // Exact comparison is fine here, because 0 and 6 have exact float values.
    EXPECT_EQ(ins.b.value, want[i].bv);
    EXPECT_EQ(ins.function, want[i].fn);
    EXPECT_EQ(ins.target, want[i].target);
  }
  EXPECT_EQ(s.variables, std::vector<std::string>{"bs"});
  EXPECT_EQ(s.called_functions, std::vector<std::uint8_t>{1});
  EXPECT_FALSE(s.reads_local_before_write);
  // This pins the memory layout: adding, widening or reordering fields of SignalInstruction can
  // change the size and must be a deliberate step.
  EXPECT_EQ(sizeof(SignalInstruction), 36u);
}

struct ListingCase {
  const char* statements;
  std::vector<std::string> lines;
};

TEST(SignalScriptCompiler, ScannerRules) {
  // Chained assignment runs from left to right, unlike C: in "ab = cd = ef" ab gets the old cd
  // before cd gets ef. The target of an assignment keeps the AX level without being loaded, so
  // values start in BX. MY_SIGASP_STOPX becomes MY_0: the aspect name inside is replaced, the
  // front kept and the X dropped. Call arguments are pushed from left to right. An if writes its
  // JMP and both labels even when there is no else.
  const std::vector<ListingCase> cases = {
      // A one-letter word is stepped over, and so is the number after it.
      {"x = 1;", {}},
      {"xy = 1;", {"MOV BX,1", "MOV xy,BX"}},
      {"ab = cd = ef;", {"MOV BX,cd", "MOV ab,BX", "MOV BX,ef", "MOV cd,BX"}},
      // Nothing on the left of a comparison: the left register is not loaded.
      {"ab == 1;", {"MOV AX,ab", "MOV BX,1", "CMPEF AX,BX"}},
      {"== 1;", {}},  // "==" is no word start
      {"xy = (== 1);", {"MOV CX,1", "CMPEF BX,CX", "MOV xy,BX"}},
      {"float v = 10;", {"MOV AX,10", "MOV v,AX"}},
      {"float v;", {}},
      {"extern float block_state ();", {}},
      // "{xv" starts an expression whose first character ends it.
      {"{xv = 1;}", {}},
      {"/*RTS# va = 1; */", {"MOV BX,1", "MOV va,BX"}},
      {" /* va = 1; */", {}},
      {" // va = 1;\r\nvb = 2;", {"MOV BX,2", "MOV vb,BX"}},
      // A "/*" inside a line comment still opens a block comment, across lines.
      {" // x /* va = 1;\r\nvb = 2; */\r\nvc = 3;", {"MOV BX,3", "MOV vc,BX"}},
      {"ab = MY_SIGASP_STOPX;", {"MOV BX,MY_0", "MOV ab,BX"}},
      {"ab = SIGFEAT_USER2;", {"MOV BX,2", "MOV ab,BX"}},
      {"fa(va, gb(xv));",
       {"MOV AX,va", "PUSH AX", "MOV AX,xv", "PUSH AX", "CALL gb,AX", "PUSH AX", "CALL fa,AX"}},
      {"return;", {"RET"}},
      {"if (ab) cd = 1;", {"MOV AX,ab", "JZ if0", "MOV BX,1", "MOV cd,BX", "JMP else0", ":if0", ":else0"}},
      // An empty condition writes nothing before its JZ.
      {"if () cd = 1;", {"JZ if0", "MOV BX,1", "MOV cd,BX", "JMP else0", ":if0", ":else0"}},
      // Bytes of 0x80 and above are written as "?" in names.
      {"ab\xC0 = 1;", {"MOV AX,ab"}},
      {"float \xC0"
       "b = 1;",
       {"MOV AX,1", "MOV ?b,AX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    EXPECT_EQ(compile(c.statements), crlf(c.lines));
  }
}

// Expressions on their own, as the statement scanner would never take one-letter names.
std::string expression(const std::string& text) {
  // The comment pass is left out, so texts given here must not contain comments.
  SignalCompileContext ctx;
  ctx.text = text;
  compile_signal_expression_text(ctx, 0, text.size(), 0);
  return ctx.listing;
}

TEST(SignalScriptCompiler, ExpressionRules) {
  // In "ok = a == 1 && !b" the comparison leaves its result in BX. The NOT is worked out one level
  // deeper, in DX, and moved to CX, so that AND finds its operands in BX and CX. "a - b" yields
  // minus b, because the negated value replaces the left operand. In "f(, a)" the empty argument
  // still pushes AX, so a stays the second one.
  const std::vector<ListingCase> cases = {
      // "-" is always unary: a is never loaded.
      {"a - b", {"MOV BX,b", "NEG BX", "MOV AX,BX"}},
      {"a = b = c", {"MOV BX,b", "MOV a,BX", "MOV BX,c", "MOV b,BX"}},
      {"== 1", {"MOV BX,1", "CMPEF AX,BX"}},
      {"ok = a == 1 && !b",
       {"MOV BX,a", "MOV CX,1", "CMPEF BX,CX", "MOV DX,b", "NOT DX", "MOV CX,DX", "AND BX,CX", "MOV ok,BX"}},
      // A second operand without an operator is ignored; "+" ends the expression.
      {"a b", {"MOV AX,a"}},
      {"a + b", {"MOV AX,a"}},
      {"f(, a)", {"PUSH AX", "MOV AX,a", "PUSH AX", "CALL f,AX"}},
      {"1.5.2", {"MOV AX,1.5.2"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    EXPECT_EQ(expression(c.statements), crlf(c.lines));
  }
}

TEST(SignalScriptCompiler, ErrorTexts) {
  // In the nested comparison ok levels run out as follows: xv keeps AX, va to g1 take BX to HX,
  // and the bracket with h1 would need a ninth register. A doubled && or || is an operator, a
  // single & or | is not. The else case lacks its final semicolon, which counts as having no
  // statement.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"float ;", "declaration without a name"},
      {"float (ab;", "declaration without a name"},
      {"if (va)", "if without a statement"},
      {"if (va) xv = 1; else xv = 2", "else without a statement"},
      {"xv = 1", "statement without ';'"},
      {"xv = f(g(a, b), c);", "unbalanced call brackets"},
      {"xv = (va;", "unbalanced brackets"},
      {"xv = va & vb;", "unknown operator"},
      {"xv = va | vb;", "unknown operator"},
      {"xv = va == (vb == (vc == (dv == (e1 == (f1 == (g1 == (h1 == i1)))))));",
       "expression needs more than 8 registers"},
      {"xv = va vb vc;", "operands without an operator"},
      {"xv = (!);", "an operator alone"},
      {"xv = va ==;", "operator without a right operand"},
      {"xv = !!va;", "operator without a right operand"},
      {"(va) = vb;", "assignment to a non-variable"},
      {"xv = 3 = vb;", "assignment to a non-variable"},
  };
  for (const auto& [src, text] : cases) {
    SCOPED_TRACE(src);
    EXPECT_EQ(compile_error(src), text);
  }
}

TEST(SignalScriptCompiler, ErrorFixturesGiveTheirTexts) {
  // The last two errors come from the assembler, which the short cases above do not reach; their
  // statements compile and fail only when names are looked up.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"declaration_without_a_name", "declaration without a name"},
      {"if_without_a_statement", "if without a statement"},
      {"else_without_a_statement", "else without a statement"},
      {"statement_without_semicolon", "statement without ';'"},
      {"unbalanced_call_brackets", "unbalanced call brackets"},
      {"unbalanced_brackets", "unbalanced brackets"},
      {"unknown_operator", "unknown operator"},
      {"more_than_8_registers", "expression needs more than 8 registers"},
      {"operands_without_an_operator", "operands without an operator"},
      {"an_operator_alone", "an operator alone"},
      {"operator_without_a_right_operand", "operator without a right operand"},
      {"assignment_to_a_non_variable", "assignment to a non-variable"},
      {"call_of_unknown_function", "call of unknown function fa"},
      {"unknown_name", "unknown name 'zz'"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const std::string bytes = read_fixture(std::string("signal/errors/") + name + ".dat");
    ASSERT_FALSE(bytes.empty());
    const SignalScriptFile file = compile_signal_script_file(bytes, nullptr);
    ASSERT_EQ(file.scripts.size(), 1u);
    EXPECT_EQ(file.scripts[0].error, text);
    ASSERT_EQ(file.messages.size(), 1u);
    EXPECT_EQ(file.messages[0], std::string("script ") + name + ": " + text);
    // The flag is false for a failed script as well, so it says something only when error is
    // empty.
    EXPECT_FALSE(file.scripts[0].reads_local_before_write);
  }
}

TEST(SignalScriptCompiler, ListingBeforeAnErrorStays) {
  // The context is built here so that its listing outlives the exception.
  SignalCompileContext ctx;
  ctx.text = "ab = 1; cd = ef gh ij;";
  EXPECT_THROW(compile_signal_statements(ctx, 0, ctx.text.size(), 0), CompileError);
  // Two operands in a row would pass, with the second ignored; the third one raises the error.
  // Nothing of the failing statement reaches the listing, not even the load of ef.
  EXPECT_EQ(ctx.listing, crlf({"MOV BX,1", "MOV ab,BX"}));
}

TEST(SignalScriptCompiler, HostileNestingEndsWithAnError) {
  // Deep nesting must fail cleanly rather than exhaust the stack.
  std::string groups = "ab = " + std::string(100000, '(') + "cd" + std::string(100000, ')') + ";";
  EXPECT_EQ(compile_error(groups), "expression nested too deeply");
  std::string ifs;
  for (int i = 0; i < 20000; ++i) ifs += "if (ab) ";
  ifs += "cd = 1;";
  // Each if nests inside the one before it, so a limit on depth has to stop the recursion.
  EXPECT_EQ(compile_error(ifs), "statements nested too deeply");
  std::string elses = "if (ab) cd = 1;";
  for (int i = 0; i < 50000; ++i) elses += " else cd = 1;";
  // An else chain is not nesting: 50000 links pass where 20000 nested ifs fail. The compiler must
  // therefore not go one level deeper for each link.
  EXPECT_NO_THROW(compile(elses));
}

TEST(SignalScriptCompiler, UnclosedConditionEndsWithAnError) {
  // The open condition swallows the text up to its end, so the error is about the statement that
  // is then missing and not about brackets.
  EXPECT_EQ(compile_error("if (ab cd = 1;"), "if without a statement");
  EXPECT_EQ(compile_error("if ((((("), "if without a statement");
}

TEST(SignalScriptCompiler, CommentPassOnTinyTexts) {
  for (const std::string t : {"", "/", "/*", "//", "/*RTS#"}) {
    std::string s = t;
    unhide_rts_comments(s);
    // The pass keeps the length, even where a text ends inside a comment mark, so positions in the
    // text stay valid.
    EXPECT_EQ(s.size(), t.size());
  }
  std::string s = " /*RTS# ab */\r\n";
  unhide_rts_comments(s);
  // The six characters of the opening mark and the two of the closing one become blanks; ab and
  // the line end stay at their old places.
  EXPECT_EQ(s, "        ab   \r\n");
}

}  // namespace
}  // namespace tarvelo::formats
