// Script files: SCRIPT blocks, their names, and loading every file that sigcfg.dat names.

#include <gtest/gtest.h>

#include <string>

#include "route/route_content.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

// Builds script files as text and checks which SCRIPT blocks are kept, under which names, and what
// is reported about the others. compile_signal_script_file handles one file and checks names
// against a configuration if it gets one; load_signal_scripts runs through config.script_files in
// order and merges the results. A name belongs to the first script that claims it, also across
// files. Problems end up as messages, and the remaining blocks and files are still processed.
const std::string kHeader = "SIMISA@@@@@@@@@@JINX0s1t______\r\n";  // 32 characters

// Both spellings are filled in because the parser does so too: display_name as written, and the
// folded name that lookups and script names are compared with. The other fields keep their
// defaults.
SignalConfig config_with_types(std::initializer_list<const char*> names) {
  SignalConfig c;
  for (const char* n : names) {
    SignalType t;
    t.display_name = n;
    t.name = lower_signal_name(n);
    c.signal_types.push_back(t);
  }
  return c;
}

std::vector<std::string> names_of(const SignalScriptFile& f) {
  std::vector<std::string> out;
  for (const auto& s : f.scripts) out.push_back(s.name);
  return out;
}

TEST(SignalScriptFile, BlocksAndNames) {
  const SignalConfig config = config_with_types({"Name1", "Name2"});
  // A script name ends at a space or at "(", as the first and last block show. "Other" has no
  // signal type and NAME1 repeats the first block once case is folded.
  const std::string text = kHeader +
                           "SCRIPT Name1 rest of line ab = 1;\r\n"
                           "extern float state;\r\nstate = 1;\r\n"
                           "SCRIPT Other\r\nextern float state;\r\n"
                           "SCRIPT NAME1\r\n"
                           "SCRIPT name2(\r\nfloat ab;\r\nab = 2;\r\n";
  // Two of the four blocks are dropped, each with a message, in the order of the file. With a null
  // configuration "Other" would stay but the repeated name1 would still go, which leaves the three
  // scripts expected at the end.
  const SignalScriptFile f = compile_signal_script_file(text, &config);
  EXPECT_EQ(names_of(f), (std::vector<std::string>{"name1", "name2"}));
  EXPECT_EQ(f.messages,
            (std::vector<std::string>{"script other: no signal type of that name",
                                      "script name1: a second script for this signal type (skipped)"}));
  // The rest of the name line is not compiled.
  EXPECT_EQ(f.scripts[0].listing, "MOV BX,1\r\nMOV state,BX\r\n");
  EXPECT_EQ(f.scripts[1].variables, std::vector<std::string>{"ab"});

  // Without a configuration no name is checked.
  EXPECT_EQ(compile_signal_script_file(text, nullptr).scripts.size(), 3u);
}

TEST(SignalScriptFile, KeywordPlaces) {
  // Within the first 32 characters "SCRIPT" is never found.
  EXPECT_TRUE(compile_signal_script_file("SCRIPT early\r\nab = 1;\r\n", nullptr).scripts.empty());
  EXPECT_TRUE(compile_signal_script_file(kHeader + "only a header\r\n", nullptr).scripts.empty());
  // A keyword at the very end names an empty block.
  const SignalScriptFile end = compile_signal_script_file(kHeader + "SCRIPT", nullptr);
  // The size is asserted because the two lines after it index the vector.
  ASSERT_EQ(end.scripts.size(), 1u);
  EXPECT_EQ(end.scripts[0].name, "");
  EXPECT_TRUE(end.scripts[0].program.empty());
  // The letters inside a longer word neither start nor end a block: MYSCRIPTVAR is a variable.
  const SignalScriptFile inner = compile_signal_script_file(
      kHeader + "SCRIPT one\r\nfloat MYSCRIPTVAR;\r\nMYSCRIPTVAR = 1;\r\nMYSCRIPTVAR = 2;\r\nSCRIPT two\r\n",
      nullptr);
  EXPECT_EQ(names_of(inner), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(inner.scripts[0].listing, "MOV BX,1\r\nMOV MYSCRIPTVAR,BX\r\nMOV BX,2\r\nMOV MYSCRIPTVAR,BX\r\n");
  EXPECT_EQ(inner.scripts[0].error, "");
}

TEST(SignalScriptFile, LfLineEndsKeepTheFirstStatement) {
  // The name line must end at a bare LF. If it ended at CRLF alone, skipping the rest of that line
  // would swallow the whole script.
  const std::string lf = kHeader + "SCRIPT one\nextern float state;\nstate = 6;\n// note\nstate = 7;\n";
  const SignalScriptFile f = compile_signal_script_file(lf, nullptr);
  ASSERT_EQ(f.scripts.size(), 1u);
  EXPECT_EQ(f.scripts[0].error, "");
  // A line comment ends at a bare LF too, so the last statement survives.
  EXPECT_EQ(f.scripts[0].listing, "MOV BX,6\r\nMOV state,BX\r\nMOV BX,7\r\nMOV state,BX\r\n");
  ASSERT_EQ(f.scripts[0].program.size(), 4u);
  // Builtin proves that the extern line right after the name was compiled: without that
  // declaration state would be an unknown name.
  EXPECT_EQ(f.scripts[0].program[1].a.kind, SignalOperandKind::Builtin);
}

TEST(SignalScriptFile, Windows1251NamesMatchCyrillicTypes) {
  // The configuration holds UTF-8 names while the file's bytes are Windows-1251, so a script name
  // is converted first and folded to small letters afterwards; only then can the two be compared.
  const SignalConfig config = config_with_types({"ПРОХОДНОЙ", "входной_ё"});
  const SignalScriptFile f =
      compile_signal_script_file(testing::read_fixture("signal/cyrillic_1251.dat"), &config);
  // The first message is printed on failure, and the condition keeps an empty list from being
  // indexed.
  EXPECT_TRUE(f.messages.empty()) << (f.messages.empty() ? "" : f.messages[0]);
  EXPECT_EQ(names_of(f), (std::vector<std::string>{"проходной", "входной_ё"}));
  EXPECT_NE(f.find_script("Проходной"), nullptr);
  EXPECT_NE(f.find_script("ВХОДНОЙ_Ё"), nullptr);
  EXPECT_EQ(f.find_script("проходной")->program.size(), 2u);
  // Bytes outside the letters become U+FFFD.
  EXPECT_EQ(signal_script_name_to_utf8("a\x80\xA8\xB8\xFF"),
            "a\xEF\xBF\xBD"
            "Ёёя");
}

// The 8-bit fixture converted by iconv, behind the UTF-16LE byte-order mark when asked for.
std::string converted_fixture(const std::string& name, const char* to, bool mark) {
  // The target encoding is part of the file name, so the two conversions do not share an output
  // name.
  const auto out = testing::scratch_root() / (std::string(to) + ".dat");
  // The order matters: printf with ">" creates or empties the file and writes the mark FF FE if
  // wanted, then iconv appends with ">>". Converting to UTF-16LE by name makes iconv write no mark
  // of its own.
  const std::string command = std::string(mark ? "printf '\\377\\376'" : "printf ''") + " > " +
                              test_support::quote(out) + " && iconv -f WINDOWS-1251 -t " + to + " " +
                              test_support::quote(testing::fixture_path(name)) + " >> " +
                              test_support::quote(out);
  EXPECT_EQ(testing::run(command), 0) << command;
  return testing::read_file(out);
}

TEST(SignalScriptFile, EveryEncodingOfAFileCompilesAlike) {
  const SignalConfig config = config_with_types({"ПРОХОДНОЙ", "входной_ё"});
  const SignalScriptFile cp1251 =
      compile_signal_script_file(testing::read_fixture("signal/cyrillic_1251.dat"), &config);
  // Without this, files that all compile to nothing would count as alike.
  ASSERT_EQ(cp1251.scripts.size(), 2u);
  const std::string utf16 = converted_fixture("signal/cyrillic_1251.dat", "UTF-16LE", true);
  const std::pair<const char*, std::string> twins[] = {
      {"UTF-16LE", utf16},
      {"UTF-8", converted_fixture("signal/cyrillic_1251.dat", "UTF-8", false)},
  };
  for (const auto& [encoding, bytes] : twins) {
    const SignalScriptFile f = compile_signal_script_file(bytes, &config);
    EXPECT_EQ(f.messages, cp1251.messages) << encoding;
    EXPECT_EQ(names_of(f), names_of(cp1251)) << encoding;
    // The joined listings are compared, which covers the code of all scripts in one check.
    EXPECT_EQ(f.listing(), cp1251.listing()) << encoding;
  }
  // A UTF-16 file cut by one byte cannot be converted: it says so and compiles nothing.
  const SignalScriptFile odd = compile_signal_script_file(utf16.substr(0, utf16.size() - 1), &config);
  // One byte less leaves half a 16-bit unit, so the conversion fails before any block is looked
  // for.
  EXPECT_TRUE(odd.scripts.empty());
  EXPECT_EQ(odd.messages, (std::vector<std::string>{"UTF-16LE file has an odd byte count."}));
}

TEST(SignalScriptFile, FindScript) {
  const SignalScriptFile f = compile_signal_script_file(kHeader + "SCRIPT Mixed_Case\r\n", nullptr);
  // The result points into f.scripts, so it is valid only as long as f lives and its scripts are
  // not changed.
  EXPECT_EQ(f.find_script("MIXED_case"), &f.scripts[0]);
  EXPECT_EQ(f.find_script("other"), nullptr);
}

TEST(SignalScriptFile, LoadsTheFilesOfTheConfiguration) {
  const auto root = testing::scratch_root();
  const auto route = root / "ROUTES" / "Demo";
  // "ab = ;" makes name1 fail. The failed script is kept with its error, which is what blocks the
  // good NAME1 in the second file.
  testing::write_file(route / "a.dat", kHeader +
                                           "SCRIPT Name1\r\nfloat ab;\r\nab = ;\r\n"
                                           "SCRIPT Name2\r\nextern float state;\r\nstate = 1;\r\n");
  // Stored as B.DAT and listed as b.dat, so the file is found in any case.
  testing::write_file(route / "B.DAT", kHeader +
                                           "SCRIPT NAME1\r\nextern float state;\r\n"
                                           "SCRIPT Stray\r\n");
  const auto vfs = testing::mount_root(root);
  SignalConfig config = config_with_types({"Name1", "Name2"});
  // The missing file stands in the middle to show that loading goes on after it.
  config.script_files = {"a.dat", "missing.dat", "b.dat", "/abs.dat"};
  const SignalScriptFile f = load_signal_scripts(*vfs, testing::vpath("routes/demo"), config);
  EXPECT_EQ(names_of(f), (std::vector<std::string>{"name1", "name2"}));
  // The failed script keeps its name away from later files.
  EXPECT_EQ(f.scripts[0].error, "operator without a right operand");
  // Within b.dat, stray is reported before name1 although NAME1 comes first in the file: messages
  // from compiling the file are added first, and names are compared with earlier files afterwards.
  // Messages about a script start with the file's name, those about a file that could not be
  // loaded with "script file".
  EXPECT_EQ(f.messages, (std::vector<std::string>{
                            "a.dat: script name1: operator without a right operand",
                            "script file missing.dat: Not found: routes/demo/missing.dat",
                            "b.dat: script stray: no signal type of that name",
                            "b.dat: script name1 defined again in another file (skipped)",
                            "script file /abs.dat: not found",
                        }));

  // An empty list is no error: there is nothing to load and nothing to report.
  config.script_files.clear();
  const SignalScriptFile none = load_signal_scripts(*vfs, testing::vpath("routes/demo"), config);
  EXPECT_TRUE(none.scripts.empty());
  EXPECT_TRUE(none.messages.empty());
}

TEST(SignalScriptFile, ScriptNamesAboveTheRootAreRefused) {
  const auto root = testing::scratch_root();
  // The file really exists at the root, so the refusal of the first path below cannot be put down
  // to a missing file.
  testing::write_file(root / "escape.dat", kHeader + "SCRIPT Name1\r\nextern float state;\r\nstate = 1;\r\n");
  const auto vfs = testing::mount_root(root);
  SignalConfig config = config_with_types({"Name1"});
  // From routes/demo, two steps up reach the root; a third would leave it.
  config.script_files = {"../../../escape.dat", "../../escape.dat"};
  const SignalScriptFile f = load_signal_scripts(*vfs, testing::vpath("routes/demo"), config);
  EXPECT_EQ(names_of(f), (std::vector<std::string>{"name1"}));
  // The refused path gives one message and does not stop the second path, which resolves to the
  // same file inside the root.
  EXPECT_EQ(f.messages, (std::vector<std::string>{"script file ../../../escape.dat: not found"}));
}

TEST(SignalScriptFile, ListingFramesEveryScriptAndNothingElse) {
  SignalScriptFile file;
  EXPECT_EQ(file.listing(), "");
  file.scripts.push_back({.name = "a", .listing = "MOV AX, 1\r\n"});
  file.scripts.push_back({.name = "b", .listing = "RET\r\n"});
  // The stored listing text is copied as it is and not rebuilt from the instructions, which are
  // empty here. The frame is the name line, one blank line, the listing and two blank lines.
  EXPECT_EQ(file.listing(), "SCRIPT a\r\n\r\nMOV AX, 1\r\n\r\n\r\nSCRIPT b\r\n\r\nRET\r\n\r\n\r\n");
}

}  // namespace
}  // namespace tarvelo::formats
