// The brake-valve test stand: its command line, the built-in valves' headers and a scripted
// valve whose figures follow from its few lines.
#include "tarvelo/tools/brake_stand.h"
#include "tarvelo/tools/stand_test.h"

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

struct StandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Puts a program name in front, since run_brake_stand drops the first argument, and runs in this
// process with both streams caught separately.
StandRun stand(std::vector<std::string> options) {
  options.insert(options.begin(), "tarvelo-brake-stand");
  std::ostringstream out, err;
  StandRun r;
  r.code = run_brake_stand(options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string first_lines(const std::string& text, size_t n) {
  size_t at = 0;
  // The first search starts at 0, the later ones just past the line end already found. For
  // "a\nb\nc" and n = 2, `at` becomes 1, then 3, and the result is "a\nb\n". A text with fewer
  // line ends is returned whole.
  for (size_t i = 0; i < n && at != std::string::npos; ++i) at = text.find('\n', at + (i ? 1 : 0));
  return at == std::string::npos ? text : text.substr(0, at + 1);
}

// A separate copy of the program's usage text, so that a change there shows up here as a failure.
const std::string kUsage =
    "usage: tarvelo-brake-stand [--kind 292|483|305] [--script file.luau] [--mass kg] [--ratio r] [--full "
    "atm] "
    "[--table]\n"
    "                           [--load empty|medium|loaded] [--mountain] [--plug К|Д|УВ]\n";

TEST(BrakeStand, HeaderOfTheBuiltInValves) {
  // The header of a run without options; the cases whose kind or plug falls back to the default
  // expect it as well.
  const std::string k292 = "ВР: встроенный 292; масса 50 т, ТЦ полного 3.80, TripleValveRatio 3.0\n";
  const std::string short_plug = "Пробка: К (короткий поезд)\n";
  // The cases pair options with the two header lines. An explicit load beats the mass: "medium" at
  // 90000 kg stays medium. A ratio of 2.55 prints as 2.5, because the nearest binary value lies
  // just below it, and "42400.5kg" is read up to the letters and shown as 42 t.
  struct Case {
    std::vector<std::string> options;
    std::string header;
  } cases[] = {
      {{}, k292 + short_plug},
      {{"--kind", "483"},
       "ВР: встроенный 483; масса 50 т, ТЦ полного 3.00, TripleValveRatio 3.0\n"
       "Режим: средний, равнинный\n"},
      {{"--kind", "483", "--load", "loaded", "--full", "2.5"},
       "ВР: встроенный 483; масса 50 т, ТЦ полного 2.50, TripleValveRatio 3.0\nРежим: гружёный, равнинный\n"},
      {{"--kind", "483", "--mass", "70000"},
       "ВР: встроенный 483; масса 70 т, ТЦ полного 3.80, TripleValveRatio 3.0\nРежим: гружёный, равнинный\n"},
      {{"--mountain", "--mass", "35000", "--kind", "483"},
       "ВР: встроенный 483; масса 35 т, ТЦ полного 1.50, TripleValveRatio 3.0\nРежим: порожний, горный\n"},
      {{"--kind", "483", "--load", "medium", "--mass", "90000"},
       "ВР: встроенный 483; масса 90 т, ТЦ полного 3.00, TripleValveRatio 3.0\nРежим: средний, равнинный\n"},
      {{"--kind", "999"}, k292 + short_plug},
      {{"--plug", "K"}, k292 + short_plug},  // a Latin K
      {{"--plug", "x"}, k292 + short_plug},
      {{"--plug", "d"}, k292 + "Пробка: Д (длинный поезд)\n"},
      {{"--plug", "Д"}, k292 + "Пробка: Д (длинный поезд)\n"},
      {{"--kind", "305", "--plug", "YB"},
       "ВР: встроенный 305; масса 50 т, ТЦ полного 3.80, TripleValveRatio 3.0\nПробка: УВ (ускоритель "
       "выключен)\n"},
      {{"--plug", "УВ", "--ratio", "2.55"},
       "ВР: встроенный 292; масса 50 т, ТЦ полного 3.80, TripleValveRatio 2.5\nПробка: УВ (ускоритель "
       "выключен)\n"},
      // Numbers without the locale; what is no finite number reads as 0.
      {{"--mass", "42400.5kg", "--ratio", "inf"},
       "ВР: встроенный 292; масса 42 т, ТЦ полного 3.80, TripleValveRatio 0.0\n" + short_plug},
      {{"--mass", "nan", "--ratio", "three"},
       "ВР: встроенный 292; масса 0 т, ТЦ полного 3.80, TripleValveRatio 0.0\n" + short_plug},
  };
  for (const Case& c : cases) {
    const StandRun r = stand(c.options);
    std::string args;
    for (const std::string& o : c.options) args += o + " ";
    EXPECT_EQ(r.code, 0) << args;
    // Only the two header lines are compared, so the figures measured on the built-in models may
    // change without breaking this test.
    EXPECT_EQ(first_lines(r.out, 2), c.header) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

TEST(BrakeStand, BadCommandLines) {
  // In turn: a lone option without its value, a value missing after a valid flag, an unknown
  // option, and a bare word that belongs to no option.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--kind"}, {"--table", "--mass"}, {"--speed", "3"}, {"483"}}) {
    const StandRun r = stand(options);
    // Naming the case by its first word requires each list here to be non-empty.
    EXPECT_EQ(r.code, 2) << options[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
  }
}

TEST(BrakeStand, TheProgramTakesUtf8ArgumentsAndReportsUsage) {
  // Runs the built executable, so main and the argument conversion are covered too; the Cyrillic
  // plug letter must arrive intact to be recognised.
  const std::string exe = test_support::built(TARVELO_BRAKE_STAND_EXE);
  const auto ok = test_support::output(exe + " --plug Д --table");
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(
      first_lines(ok.out, 2),
      "ВР: встроенный 292; масса 50 т, ТЦ полного 3.80, TripleValveRatio 3.0\nПробка: Д (длинный поезд)\n");
  // The order of the redirections matters: standard error is first sent to the captured output,
  // then standard output alone is discarded. What is captured is therefore the usage text,
  // followed by the exit code from echo.
  const auto bad = test_support::output(exe + " --kind 2>&1 >/dev/null; echo \"rc=$?\"");
  EXPECT_EQ(bad.out, kUsage + "rc=2\n");
}

TEST(BrakeStand, TableOfEveryTenSeconds) {
  const StandRun r = stand({"--table"});
  ASSERT_EQ(r.code, 0);
  const size_t head = r.out.find("\n   с     ТМ     ЗР     ТЦ    память  торм\n");
  ASSERT_NE(head, std::string::npos) << r.out;
  // Begins inside the heading row, past the line end that was matched; the first getline then
  // drops that row.
  std::istringstream rows(r.out.substr(head + 2));
  std::string line;
  std::getline(rows, line);
  std::vector<std::string> table;
  while (std::getline(rows, line)) table.push_back(line);
  // One row for each ten seconds from 0 to 900, both ends included: 900 / 10 + 1 = 91. Row i
  // therefore stands for i * 10 seconds.
  ASSERT_EQ(table.size(), 91u);
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(std::stoi(table[i].substr(0, 4)), int(i * 10)) << table[i];
  EXPECT_EQ(table[0].substr(0, 4), "   0");
  // Charged at 300 s: the pipe at 5.0 and not braking; during the emergency it is.
  EXPECT_EQ(table[30].substr(4, 7), "   5.00");
  EXPECT_TRUE(table[90].ends_with("   да")) << table[90];
}

TEST(BrakeStand, NumbersAreReadWithoutTheLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // The test needs this locale installed. Without it the assertion fails, rather than letting the
  // checks pass under a locale with a decimal point.
  ASSERT_TRUE(std::setlocale(LC_ALL, "ru_RU.UTF-8"));  // a decimal comma
  EXPECT_EQ(read_stand_number("2.5"), 2.5);
  EXPECT_EQ(read_stand_number(" +1e3x"), 1000.0);
  // The comma ends the number even in a locale that uses it as the decimal sign, so only the 2
  // counts.
  EXPECT_EQ(read_stand_number("2,5"), 2.0);
  EXPECT_EQ(read_stand_number("-inf"), 0.0);
  EXPECT_EQ(read_stand_number(""), 0.0);
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_ALL, before.c_str());
}

TEST(BrakeStand, FormatSeconds) {
  EXPECT_EQ(format_seconds(-1), "не дошло");
  // Half a second is added and the rest cut off: 0.4 becomes 0.9 and prints 0, while 9.5 becomes
  // 10.0 and prints 10.
  EXPECT_EQ(format_seconds(0.4), "0 с");
  EXPECT_EQ(format_seconds(9.5), "10 с");
}

// Gives each test a folder of its own for scripts; script() writes one there and returns its path
// in the form --script takes.
class StandScripts : public ::testing::Test {
 protected:
  std::string script(const std::string& name, const std::string& source) {
    const auto path = dir_ / name;
    test_support::write_file(path, source);
    return path.string();
  }
  test_support::TempDir dir_{"tarvelo-brake-stand"};
};

// The auxiliary reservoir follows the pipe and the cylinder fills by what the pipe lost below
// 5.0, up to the full-service pressure. Charged when the pipe, rising 0.5 a second, passes 4.9
// (9.8 s); the step cylinder is 0.5, 95 % of it 1.9 s after 300 s, seen at the sample of 302 s;
// released below 0.4 once the pipe passes 4.6 (0.4 s); full service 1.5; no softness rise, as
// the overcharge never fills the cylinder; emergency: 3.61 at 1.44 s, then 3.8.
TEST_F(StandScripts, FiguresOfAScriptedValve) {
  // The lower bound of the clamp keeps the cylinder empty during the overcharge, where 5 - 5.6
  // would give -0.6. The upper bound stops it at 3.8 when the pipe is empty.
  const std::string path = script("follow.luau",
                                  "function step(c, dt)\n"
                                  "  c.zr = c.pipe\n"
                                  "  c.tc = math.clamp(5 - c.pipe, 0, c.tc_max)\n"
                                  "  c.braking = c.tc > 0\n"
                                  "end\n");
  const StandRun r = stand({"--script", path});
  EXPECT_EQ(r.code, 0) << r.err;
  // Times are printed as whole seconds: 9.8 shows as 10, 0.4 as 0 and 1.44 as 1.
  EXPECT_EQ(r.out, "ВР: " + path +
                       "; масса 50 т, ТЦ полного 3.80, TripleValveRatio 3.0\n"
                       "Пробка: К (короткий поезд)\n"
                       "Зарядка ЗР до 4,9:                      10 с\n"
                       "Ступень 0,5: ТЦ                         0.50, 95 % за 2 с\n"
                       "Отпуск после ступени до ТЦ < 0,4:       0 с\n"
                       "Полное служебное (ТМ 3,5): ТЦ           1.50\n"
                       "Мягкость: снятие сверхзарядки, ТЦ до    0.00 (не тормозит)\n"
                       "Экстренное: 95 % полного за 1 с, ТЦ 3.80\n");
}

// Scripts that cannot be read or loaded leave `out` empty and report on `err`. Those that fail
// while running report on `out`, below the header, and leave `err` empty. Both end with code 1.
TEST_F(StandScripts, ScriptsThatCannotRun) {
  const std::string header =
      "; масса 50 т, ТЦ полного 3.80, TripleValveRatio 3.0\nПробка: К (короткий поезд)\n";
  {
    // This script is valid Luau but defines no step function, so it is refused at loading. The
    // message names the file without its folder.
    const StandRun r = stand({"--script", script("nostep.luau", "x = 1\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ошибка скрипта: nostep.luau: no function step(c, dt)\n");
  }
  {
    const StandRun r = stand({"--script", script("broken.luau", "function step(c, dt\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // Only the start is compared, since the rest is the wording of the Luau compiler; rfind from
    // position 0 matches at the very beginning or not at all.
    EXPECT_EQ(r.err.rfind("ошибка скрипта: broken.luau:", 0), 0u) << r.err;
  }
  {
    const std::string missing = (dir_ / "none.luau").string();
    const StandRun r = stand({"--script", missing});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot read " + missing + "\n");
  }
  {
    const std::string path = script("fails.luau", "function step(c, dt)\n  error('no air')\nend\n");
    const StandRun r = stand({"--script", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ВР: " + path + header + "ошибка скрипта: fails.luau:2: no air\n");
    EXPECT_EQ(r.err, "");
  }
  {
    // A loop that never ends by itself: the run returns only because the script is stopped from
    // outside.
    const std::string path = script("spin.luau", "function step(c, dt)\n  while true do end\nend\n");
    const auto start = std::chrono::steady_clock::now();
    const StandRun r = stand({"--script", path});
    // Bounds the whole call, loading included, so a much longer time limit for scripts would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "ВР: " + path + header + "ошибка скрипта: spin.luau:2: the script ran past its time limit\n");
  }
}

}  // namespace
}  // namespace tarvelo::tools
