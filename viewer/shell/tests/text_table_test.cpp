// The English-to-Russian table: its pairs and their rules, the lookup's cases, and a scan of the
// sources for texts given to tr/trf that the table does not hold.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo::viewer;
namespace fs = std::filesystem;

// Checks the translation table as data, then the lookups tr and trf, and finally the program's
// sources against the table. The helpers below take a text apart into its printf conversions and
// outer blanks, so that each Russian text can be compared with its English key. The language is
// one setting for the whole process: tests that switch it hold a Russian object, which selects
// Russian at the start and again at the end, even when an assertion leaves the test early.
struct Russian {
  Russian() { set_language(0); }
  ~Russian() { set_language(0); }
};

// The printf conversions of a text, in order ("%%" included).
std::vector<std::string> conversions(std::string_view text) {
  // Matches flags, width, precision, length and the conversion letter. "%.0f km/h%s##%llu" yields
  // "%.0f", "%s" and "%llu".
  static const std::regex conversion(
      R"(%[-+ #0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|z|j|t|L)?[diouxXeEfFgGaAcspn%])");
  std::vector<std::string> out;
  // The regex iterators point into this string, so it has to outlive the loop.
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), conversion); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

std::size_t leading_spaces(std::string_view s) {
  // For "  ab" this is 4 - 2 = 2. A text of blanks only has no other character to find, and its
  // whole length counts.
  return s.size() -
         s.substr(s.find_first_not_of(' ') == std::string_view::npos ? s.size() : s.find_first_not_of(' '))
             .size();
}
std::size_t trailing_spaces(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  // For "ab  " the last other character is at 1, so 4 - 1 - 1 = 2; a text of blanks only counts
  // whole here too.
  return last == std::string_view::npos ? s.size() : s.size() - last - 1;
}

TEST(TextTable, HoldsEveryPairInOrderAndEveryRussianTextKeepsItsKeysRules) {
  const auto pairs = text_table_pairs();
  // Stops the test on a wrong count, as the lines below index into the pairs. A new pair needs
  // this number raised, and the key counts further down as well.
  ASSERT_EQ(pairs.size(), 1343u);
  EXPECT_EQ(pairs.front().english, "Track control (Ctrl+Shift+F7, Ctrl+Alt+F7)");
  // A probe far down the list notices a pair moved or lost before it even when the total still
  // fits.
  EXPECT_EQ(pairs[1283].english.substr(0, 30), "The dispatcher's console of an");
  std::set<std::string_view> keys;
  std::size_t with_conversions = 0;
  for (const TextPairView& p : pairs) {
    keys.insert(p.english);
    SCOPED_TRACE(std::string(p.english));
    EXPECT_FALSE(p.russian.empty());
    // printf takes its arguments by position, so a conversion changed or moved in the Russian text
    // would read an argument as the wrong type.
    EXPECT_EQ(conversions(p.russian), conversions(p.english));
    if (!conversions(p.english).empty()) ++with_conversions;
    // ImGui forms a widget's identity from what follows the mark, so that part must not be
    // translated: "Start state##consist" has to keep "##consist". Searching for "##" finds "###"
    // too.
    if (const std::size_t mark = p.english.find("##"); mark != std::string_view::npos) {
      EXPECT_TRUE(p.russian.ends_with(p.english.substr(mark)));
    }
    EXPECT_EQ(leading_spaces(p.russian), leading_spaces(p.english));
    EXPECT_EQ(trailing_spaces(p.russian), trailing_spaces(p.english));
    EXPECT_EQ(std::count(p.russian.begin(), p.russian.end(), '\n'),
              std::count(p.english.begin(), p.english.end(), '\n'));
  }
  // Three fewer than the pairs, because three keys occur twice.
  EXPECT_EQ(keys.size(), 1340u);
  EXPECT_EQ(translation_table().size(), 1340u);
  EXPECT_GE(with_conversions, 263u);  // the repeated keys carry none
}

TEST(TextTable, TellingRowsAreExact) {
  const std::map<std::string_view, std::string_view> rows = {
      {"OK", "OK"},
      {"GTAO", "GTAO"},
      {"DLL", "DLL"},
      {"RTS (Num0 / Num1)", "RTS (Num0 / Num1)"},
      {"traffic (AI)", "трафик (ИИ)"},
      {"Keys", "Клавиши"},
      {"No.", "№"},
      {"Tarvelo viewer", "Tarvelo"},
      {"'`'", "«Ё»"},
      {"Shift+'`'", "Shift+«Ё»"},
      {"Ctrl+'`'", "Ctrl+«Ё»"},
      {"'-'", "«-»"},
      {"'='", "«=»"},
      {"G", "З"},
      {"Y", "Ж"},
      {"YY", "Ж-Ж"},
      {"RY", "КЖ"},
      {"W", "Б"},
      {"R", "К"},
      {"R/-", "К/—"},
      {"Start state##consist", "Начальное состояние##consist"},
      {"each engine its own voltage##line", "каждому электровозу его напряжение##line"},
      {"Override %s%s##%u", "Переопределить %s%s##%u"},
      {"%s  [%s]  %.0f km/h%s##%llu", "%s  [%s]  %.0f км/ч%s##%llu"},
      {"Rails##rails", "Рельсы##rails"},
      {"Trains with DLLs##dll_air", "Поезда с DLL##dll_air"},
      {"high##occlusion", "высокое##occlusion"},
      {"Remove##ace", "Убрать##ace"},
      {"Signal %s###signal_info", "Светофор %s###signal_info"},
      {"Cab (locomotive DLL)###legacy_cab", "Кабина (DLL локомотива)###legacy_cab"},
      {"Train type##spawn", "Тип поезда##spawn"},
      {"State##spawn", "Состояние##spawn"}};
  for (const auto& [english, russian] : rows) {
    const auto it = translation_table().find(english);
    // Ends the test before a missing row is dereferenced below.
    ASSERT_NE(it, translation_table().end()) << english;
    EXPECT_EQ(std::string_view(it->second), russian) << english;
  }
  // The three repeated keys come back after their first place with the same text.
  const auto pairs = text_table_pairs();
  // Exactly two places each, which accounts for the whole difference between 1343 pairs and 1340
  // keys.
  for (std::string_view key : {"traffic (AI)", "Keys", "No."})
    EXPECT_EQ(
        std::count_if(pairs.begin(), pairs.end(), [&](const TextPairView& p) { return p.english == key; }), 2)
        << key;
}

TEST(TextTable, EveryTextIsValidUtf8ForIconv) {
  tarvelo::test_support::TempDir dir;
  {
    // The inner block closes the stream, so the file is complete on disk before iconv reads it.
    std::ofstream out(dir / "pairs.txt", std::ios::binary);
    for (const TextPairView& p : text_table_pairs()) out << p.english << '\n' << p.russian << '\n';
  }
  // iconv ends with an error on a byte sequence that is not valid in its input encoding; the
  // converted text itself is not needed.
  EXPECT_EQ(tarvelo::test_support::run("iconv -f UTF-8 -t UTF-8 " +
                                       tarvelo::test_support::quote(dir / "pairs.txt") + " > /dev/null 2>&1"),
            0);
}

TEST(Translation, LooksUpWholeTextsByteForByte) {
  const Russian russian;
  EXPECT_EQ(tr(nullptr), nullptr);
  EXPECT_STREQ(tr("Keys"), "Клавиши");
  // Compares pointers, not characters: a text that has no translation comes back as the very
  // pointer that was given. Case and a trailing blank matter, and "##keys" has no label to look
  // up.
  for (const char* text : {"keys", "Keys ", "##keys", "Nothing like a key##x", ""})
    EXPECT_EQ(tr(text), text) << text;
  EXPECT_STREQ(tr("Remove##ace"), "Убрать##ace");
  EXPECT_STREQ(tr("traffic (AI)"), "трафик (ИИ)");
  set_language(1);
  // A named array gives one address to compare with; two equal literals need not share theirs.
  static const char keys[] = "Keys";
  EXPECT_EQ(tr(keys), keys);
  set_language(2);  // only 1 selects English
  EXPECT_STREQ(tr("Keys"), "Клавиши");
}

TEST(Translation, ComposesALabelWithItsIdentifierAndKeepsThePointer) {
  const Russian russian;
  // The whole text is no key, so the part before the mark is looked up and "###viewer" is put back
  // behind its translation.
  const char* composed = tr("Tarvelo viewer###viewer");
  EXPECT_STREQ(composed, "Tarvelo###viewer");
  // The cut is at the first mark, which leaves "Keys" as the key and "##a##b" as the rest.
  EXPECT_STREQ(tr("Keys##a##b"), "Клавиши##a##b");
  set_language(1);
  EXPECT_STREQ(tr("Tarvelo viewer###viewer"), "Tarvelo viewer###viewer");
  set_language(0);
  // The same address as before, although the language was switched in between: the composed text
  // is kept, not built anew for each call.
  EXPECT_EQ(tr("Tarvelo viewer###viewer"), composed);
}

TEST(Translation, FormatsTheRussianTextWithItsArgumentsInOrder) {
  const Russian russian;
  // The count is a std::size_t because %zu reads exactly that type from the variable arguments.
  EXPECT_EQ(trf("%s (%s, %zu cars)", "ВЛ10", "вагоны", std::size_t{42}), "ВЛ10 (вагоны, 42 ваг.)");
  set_language(1);
  EXPECT_EQ(trf("%s (%s, %zu cars)", "a", "b", std::size_t{3}), "a (b, 3 cars)");
}

TEST(Translation, CutsAFormattedTextAt511BytesAfterItsLastWholeCharacter) {
  const Russian russian;
  const std::string ascii(600, 'a');
  EXPECT_EQ(trf("%s", ascii.c_str()).size(), 511u);
  // 510 ASCII bytes and a two-byte letter: the letter would end at byte 512, so it goes.
  const std::string mixed = std::string(510, 'a') + "ЖЖ";
  EXPECT_EQ(trf("%s", mixed.c_str()), std::string(510, 'a'));
  // 509 bytes and one two-byte letter make 511, so the first letter just fits and the second goes.
  const std::string even = std::string(509, 'a') + "ЖЖ";
  EXPECT_EQ(trf("%s", even.c_str()), std::string(509, 'a') + "Ж");
  // E2 opens a three-byte character of which only two bytes are there, so the prefix ends before
  // it, at 2. The last case has three bytes of a four-byte character and nothing before it, hence
  // 0.
  EXPECT_EQ(whole_utf8_prefix("ab\xE2\x80", 4), 2u);
  EXPECT_EQ(whole_utf8_prefix("ab\xE2\x80\x94", 5), 5u);
  EXPECT_EQ(whole_utf8_prefix("\xF0\x9F\x98", 3), 0u);
}

// Every literal that the sources hand to tr or trf is a key, or a label key with an identifier:
// a typo would show English without a word.
TEST(Translation, EveryLiteralGivenToTrInTheSourcesIsAKey) {
  // A literal may be split into adjacent pieces.
  static const std::regex call(R"re(\btrf?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
  // Picks the text between the quotes out of each piece, so that adjacent pieces can be joined as
  // the compiler joins them.
  static const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
  std::size_t found = 0;
  // Every library of the viewer and the menu, its tests aside.
  const fs::path viewer = fs::path(tarvelo::test_support::source_dir()) / "viewer";
  const fs::path menu = fs::path(tarvelo::test_support::source_dir()) / "game";
  for (const fs::path& library :
       {viewer / "shell", viewer / "scenes", viewer / "train", viewer / "panels", menu}) {
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
      const fs::path relative = entry.path().lexically_relative(library);
      // Only a "tests" folder directly under the library is left out; one further down would be
      // scanned.
      if (*relative.begin() == "tests" || !entry.is_regular_file()) continue;
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      if (entry.path().filename() == "text_table_pairs.cpp") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      // Sees only calls whose first argument is a literal; a text that reaches tr through a
      // variable is not checked here.
      for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator();
           ++it) {
        std::string literal;
        std::string raw;
        const std::string pieces = (*it)[1].str();
        for (auto p = std::sregex_iterator(pieces.begin(), pieces.end(), piece); p != std::sregex_iterator();
             ++p)
          raw += (*p)[1].str();
        for (std::size_t i = 0; i < raw.size(); ++i) {
          // Undoes the escapes, since the table holds the finished characters: \n becomes a line
          // break, and a backslash before a quote or another backslash is dropped.
          if (raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
            literal += raw[i] == 'n' ? '\n' : raw[i];
          } else {
            literal += raw[i];
          }
        }
        ++found;
        const std::size_t mark = literal.find("##");
        // Follows the lookup: a literal that is a key as a whole, such as "Remove##ace", is taken
        // whole, and otherwise the part before the mark must be the key, as in "Tarvelo
        // viewer###viewer".
        const std::string key = mark == std::string::npos || translation_table().count(literal)
                                    ? literal
                                    : literal.substr(0, mark);
        EXPECT_TRUE(translation_table().count(key)) << entry.path().filename() << ": \"" << literal << "\"";
      }
    }
  }
  // Without a lower bound the test would pass when the pattern matched nothing at all.
  EXPECT_GT(found, 20u);
}

}  // namespace
