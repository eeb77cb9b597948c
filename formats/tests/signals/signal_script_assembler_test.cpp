// The assembler: listing lines to instructions, label binding, names, and the data-flow flag.

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "tarvelo/formats/signals/signal_script_assembler.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

// Turns listing text into instructions and checks operands, jump targets, called functions and the
// read-before-write flag. Tests enter at two levels: assemble takes a listing and declarations
// written by hand and lets a CompileError out, while compiled sends statements through the file
// loader, which stores the error text in the script. The last test damages fixture files at random
// and checks that each program that results keeps its indices and jumps inside the script's own
// storage.
std::vector<SignalDeclaration> decls(std::initializer_list<SignalDeclaration> d) { return d; }

// The listing is input and the rest of the script is output in the same object, so it must be set
// before the call. The data-flow analysis is a separate step that a caller has to ask for.
SignalScript assemble(const std::string& listing, const std::vector<SignalDeclaration>& d) {
  SignalScript s;
  s.listing = listing;
  assemble_signal_script(s, d);
  return s;
}

// An empty result means that nothing was thrown. Other exception types are not caught and fail the
// test.
std::string assemble_error(const std::string& listing, const std::vector<SignalDeclaration>& d) {
  try {
    assemble(listing, d);
  } catch (const CompileError& e) {
    return e.what();
  }
  return "";
}

// Compiles one SCRIPT block of statements through the file loader.
SignalScript compiled(const std::string& statements) {
  // The loader does not look for SCRIPT within the first 32 characters, hence the padding. The
  // statements start on a new line because the rest of the name line is not compiled.
  const std::string file = std::string(32, '#') + "\r\nSCRIPT probe\r\n" + statements + "\r\n";
  SignalScriptFile f = compile_signal_script_file(file, nullptr);
  EXPECT_EQ(f.scripts.size(), 1u);
  return f.scripts.empty() ? SignalScript{} : f.scripts[0];
}

TEST(SignalScriptAssembler, EmptyListing) {
  SignalScript s = assemble("", {});
  EXPECT_TRUE(s.program.empty());
  EXPECT_TRUE(s.called_functions.empty());
  EXPECT_FALSE(analyse_signal_program(s));
  const SignalScript none = compiled("");
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.program.empty());
  EXPECT_TRUE(none.variables.empty());
}

TEST(SignalScriptAssembler, ErrorTexts) {
  const auto state = decls({{"state", true, 7}});
  // A call needs both a declaration and a built-in function behind it: state is declared but is a
  // variable, block_state is a function but undeclared, and mine is declared without a built-in.
  // Instruction names are case-sensitive. In the last case the first JZ uses up the single label,
  // so the second finds none.
  const std::vector<std::tuple<std::string, std::vector<SignalDeclaration>, std::string>> cases = {
      {"CALL state,AX\r\n", state, "call of unknown function state"},
      {"CALL block_state,AX\r\n", {}, "call of unknown function block_state"},
      {"CALL mine,AX\r\n", decls({{"mine", true, 0}}), "call of unknown function mine"},
      {"MOV AX,IX\r\n", {}, "unknown name 'IX'"},
      {"MOV AX,\r\n", {}, "unknown name ''"},
      {"MOV state\r\n", state, "unknown name ''"},
      {"mov AX,BX\r\n", {}, "unknown instruction mov"},
      {"FOO\r\n", {}, "unknown instruction FOO"},
      {"JMP else0\r\n:if0\r\n", {}, "jump to a missing label else0"},
      {"JZ if0\r\nJZ if0\r\n:if0\r\n", {}, "jump to a missing label if0"},
  };
  for (const auto& [listing, d, text] : cases) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(assemble_error(listing, d), text);
  }
}

TEST(SignalScriptAssembler, Operands) {
  const auto d =
      decls({{"foo", true, 0}, {"IX", false, 0}, {"foo", false, 0}, {"sm", true, 13}, {"late", false, 0}});
  SignalScript s = assemble("MOV AX,IX\r\nMOV HX,.5\r\nMOV foo,1.5.2\r\nMOV sm,late", d);
  ASSERT_EQ(s.program.size(), 4u);
  // Variable operands hold positions in this list. It follows the order of declaration and leaves
  // the externs out, so IX is 0, foo 1 and late 2.
  EXPECT_EQ(s.variables, (std::vector<std::string>{"IX", "foo", "late"}));
  EXPECT_EQ(s.program[0].b.kind, SignalOperandKind::Variable);
  EXPECT_EQ(s.program[0].b.index, 0);
  EXPECT_EQ(s.program[1].a.kind, SignalOperandKind::Register);
  // Registers count from AX as 0, so HX is 7.
  EXPECT_EQ(s.program[1].a.index, 7);
  EXPECT_FLOAT_EQ(s.program[1].b.value, 0.5f);
  // An extern that is no built-in variable is passed over for the later float of that name.
  EXPECT_EQ(s.program[2].a.kind, SignalOperandKind::Variable);
  EXPECT_EQ(s.program[2].a.index, 1);
  // Reading stops at the second point: "1.5.2" gives 1.5 and the rest is ignored.
  EXPECT_FLOAT_EQ(s.program[2].b.value, 1.5f);
  EXPECT_EQ(s.program[3].a.kind, SignalOperandKind::Builtin);
  EXPECT_EQ(s.program[3].a.index, 13);
  // A variable declared after its use is known to every line.
  EXPECT_EQ(s.program[3].b.index, 2);

  // Numbers beyond the float range saturate instead of overflowing.
  const SignalOperand big = parse_signal_operand({}, s, "1" + std::string(60, '0'));
  // The text is 1e60, while a float ends near 3.4e38.
  EXPECT_EQ(big.value, FLT_MAX);
  // 1e-401 is too small even for a double and becomes zero.
  EXPECT_EQ(parse_signal_operand({}, s, "." + std::string(400, '0') + "1").value, 0.0f);
}

TEST(SignalScriptAssembler, ConstantsIgnoreTheProcessLocale) {
  // Under such a locale the C library's number functions stop at the point and would read 2.75 as
  // 2. The sigcfg.dat speed below is checked for the same reason.
  testing::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale";
  const SignalScript s = assemble("MOV AX,2.75\r\n", {});
  EXPECT_FLOAT_EQ(s.program[0].b.value, 2.75f);
  const SignalConfig c = parse_sigcfg(testing::read_fixture("signal/sigcfg.dat"));
  EXPECT_NEAR(c.signal_types[0].aspects[1].speed, 17.8778f, 1e-4);
}

TEST(SignalScriptAssembler, JumpsBindInOrder) {
  SignalScript s = assemble("JZ L\r\nJZ L\r\n:L\r\nRET\r\n:L", {});
  ASSERT_EQ(s.program.size(), 3u);
  // Labels take no slot, so the program is JZ, JZ, RET. The first jump takes the first :L, at 2,
  // and the second takes the next :L, behind RET, at 3.
  EXPECT_EQ(s.program[0].target, 2u);
  EXPECT_EQ(s.program[1].target, 3u);  // the program length
  // Labels may stand before their jumps; binding is by order alone.
  SignalScript back = assemble(":if1\r\nRET\r\n:if1\r\nJMP if1\r\nJMP if1\r\n", {});
  EXPECT_EQ(back.program[1].target, 0u);
  // The second :if1 stands after RET, which makes its position 1, the first JMP itself.
  EXPECT_EQ(back.program[2].target, 1u);
}

TEST(SignalScriptAssembler, CalledFunctionsOnceInOrder) {
  const SignalScript s = compiled(
      "extern float next_sig_lr (); extern float block_state (); extern float this_sig_mr ();\r\n"
      "float ab;\r\n"
      "ab = block_state (); ab = this_sig_mr (next_sig_lr (ab)); ab = block_state ();");
  EXPECT_EQ(s.error, "");
  // Four calls give three entries, because block_state is called twice.
  EXPECT_EQ(s.called_functions, (std::vector<std::uint8_t>{1, 3, 11}));
}

TEST(SignalScriptAssembler, ReadBeforeWrite) {
  // The flag asks whether some path reaches a read without a write before it. An if alone leaves a
  // path around its assignment; in the fourth case both branches write bs, and ca is set
  // beforehand, so nothing is read unwritten.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"float bs; float bs2;\r\nbs2 = bs;", true},
      {"float bs; float bs2;\r\nbs = 1; bs2 = bs;", false},
      {"float bs; float bs2; float ca;\r\nif (ca) bs = 1;\r\nbs2 = bs;", true},
      {"float bs; float bs2; float ca;\r\nca = 1; if (ca) bs = 1; else bs = 2;\r\nbs2 = bs;", false},
      // A read in a comparison counts too; a call's result is a write.
      {"extern float block_state (); float bs;\r\nbs = block_state (); bs ==# 1;", false},
      {"float bs;\r\nbs ==# 1;", true},
      // Code after a return is not reached.
      {"float bs; float bs2;\r\nreturn; bs2 = bs;", false},
      {"extern float state;\r\nstate = 1;", false},
  };
  for (const auto& [src, flag] : cases) {
    SCOPED_TRACE(src);
    const SignalScript s = compiled(src);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.reads_local_before_write, flag);
  }
}

// Every operand of every program stays inside the storage that its script owns: registers
// AX..HX, the script's own variables, the built-in variables; jumps stay within the program.
void expect_in_bounds(const SignalScript& s) {
  auto check = [&](const SignalOperand& op) {
    switch (op.kind) {
      case SignalOperandKind::Register:
        EXPECT_TRUE(op.index >= 0 && op.index < 8);
        break;
      case SignalOperandKind::Variable:
        EXPECT_TRUE(op.index >= 0 && static_cast<std::size_t>(op.index) < s.variables.size());
        break;
      case SignalOperandKind::Builtin:
        // Built-in variables and functions share one numbering, so a range check would not be
        // enough: an operand must name a variable, and a CALL further down must name a function.
        EXPECT_TRUE(signal_builtin_is_variable(static_cast<std::uint32_t>(op.index)));
        break;
      default:
        // Constants and absent operands use no index, and it must stay 0.
        EXPECT_EQ(op.index, 0);
    }
  };
  for (const auto& ins : s.program) {
    EXPECT_LT(ins.opcode, 24);
    check(ins.a);
    check(ins.b);
    // Equal to the size is allowed: a label after the last instruction binds there, so whoever
    // runs the program must test for the end before fetching.
    EXPECT_LE(ins.target, s.program.size());
    if (ins.opcode == static_cast<std::uint8_t>(SignalOpcode::CALL)) {
      EXPECT_TRUE(signal_builtin_is_function(ins.function));
    }
  }
}

TEST(SignalScriptAssembler, DamagedFilesStayInBounds) {
  std::vector<std::string> sources;
  for (const char* name : {"example", "logic", "calls", "else_chain", "unary", "comments"}) {
    sources.push_back(testing::read_fixture(std::string("signal/golden/") + name + ".dat"));
  }
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(12);
  const std::string alphabet = "(){};=!#&|<>-., \r\nSCRIPTifelsefloatextern\xC0";
  for (int round = 0; round < 1500; ++round) {
    std::string text = sources[static_cast<std::size_t>(round) % sources.size()];
    // Kind 0 cuts the text at a random length; the other two overwrite four random bytes.
    const int kind = round % 3;
    if (kind == 0) {
      // The + 1 makes both the empty text and the uncut one possible.
      text.resize(rng() % (text.size() + 1));
    } else {
      // This needs a non-empty text, since a remainder by zero is undefined.
      for (int k = 0; k < 4; ++k) text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
    }
    // Damaged input must come back as messages or script errors; an exception here would fail the
    // test.
    const SignalScriptFile f = compile_signal_script_file(text, nullptr);
    for (const auto& s : f.scripts) expect_in_bounds(s);
  }
  for (const std::string tiny : {"", "S", "SC", "/*", "\r\n"}) {
    EXPECT_TRUE(compile_signal_script_file(tiny, nullptr).scripts.empty());
  }
}

}  // namespace
}  // namespace tarvelo::formats
