// tarvelo-dllhost32 on its command line: the usage text, and the probe's report of the DLLs named
// or found below the folders named, with its exit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>
#include "tarvelo/test_support/paths.h"

namespace tarvelo::dllhost {
namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::quote;

// Runs the host program through the shell in probe mode and compares its exit code and report with
// what a set of DLLs must give. Most tests lay out kit DLLs in a temporary folder with copy_dll(),
// start the program with host() and cut the report with lines() where whole lines matter. The exit
// code carries the verdict: 0 when nothing was refused, 2 when at least one DLL was, 1 for a
// command line that gets the usage text. Paths go through quote(), since every command is read by
// a shell.
const fs::path kHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const fs::path kKit = test_support::built(TARVELO_DLLHOST_KIT);

const std::string kUsage =
    "tarvelo-dllhost32 --probe <dll|folder>... [--rts <RTS folder>]\n"
    "tarvelo-dllhost32 --serve <name> --parent <pid>\n";
// Holds the two leading blanks and the newline of the report's line, so it can be joined into an
// expected text as it stands; a comparison with an entry of lines() has to cut the newline off.
const std::string kAllExports =
    "  exports: Init Run ChangeLoco LostMaster CanWorkWith CanSwitch Switched ALSN SpeedLimit\n";

// Both strings reach the shell unquoted: `environment` stands before the program as NAME=value,
// which sets it for this one run, and `arguments` may hold several words, so callers quote the
// paths in it. Standard error is merged into the output, so an exact comparison also fails on a
// stray error message.
Outcome host(const std::string& arguments, const std::string& environment = "") {
  return test_support::output(environment + (environment.empty() ? "" : " ") + quote(kHost) + " " +
                              arguments + " 2>&1");
}

// Text after the last newline is dropped and blank lines stay as empty strings. For "a\n\nb" the
// first two rounds give "a" and "", then find() returns npos from position 3 and "b" is left out.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// `name` is relative to the kit and may hold a subfolder, while the target's name is free, so a
// test can give a DLL another extension or spelling. Missing parent folders are made first,
// because copy_file() does not make them.
void copy_dll(const std::string& name, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(kKit / name, to, fs::copy_options::overwrite_existing);
}

TEST(HostProgram, IsA32BitLittleEndianProgramForI386) {
  // The host program proper, which the launcher starts under Wine.
  const std::string head = test_support::read_file(kHost.string() + ".exe.so").substr(0, 20);
  // Twenty bytes reach just to the end of the ELF machine field, which lies at offsets 18 and 19.
  // The size is asserted first because the lines below index up to 19.
  ASSERT_EQ(head.size(), 20u);
  // The literal is split after \x7F because a hex escape takes every hex digit that follows, and
  // the E of ELF is one.
  EXPECT_EQ(head.substr(0, 4),
            "\x7F"
            "ELF");
  EXPECT_EQ(head[4], 1);   // ELFCLASS32
  EXPECT_EQ(head[5], 1);   // little-endian
  // The machine number is two bytes, low byte first: 3 + 0 * 256 = 3.
  EXPECT_EQ(head[18], 3);  // EM_386
  EXPECT_EQ(head[19], 0);
}

TEST(HostCommandLine, WithoutAModeItPrintsTheUsageAndEndsWithCode1) {
  // Several of these are near misses: "--Serve X" differs from the real option in case only,
  // "--rts /x --probe" names nothing to probe, and in "x --probe a.dll" a stray word stands before
  // an otherwise complete probe.
  for (const std::string arguments :
       {"", "--probe", "--serve", "--Serve X", "--rts /x --probe", "x --probe a.dll"}) {
    const Outcome o = host(arguments);
    EXPECT_EQ(o.code, 1) << arguments;
    // Compared whole, so neither output stream may carry anything besides the usage text.
    EXPECT_EQ(o.out, kUsage) << arguments;
  }
}

TEST(HostProbe, AnEmptyFolderGivesTheSummaryAlone) {
  test_support::TempDir folder("tarvelo-probe");
  const Outcome o = host("--probe " + quote(folder.path()));
  EXPECT_EQ(o.code, 0);
  // The blank line before the summary belongs to the summary, not to a DLL's block, so it is there
  // even with no DLL at all.
  EXPECT_EQ(o.out, "\n0 DLL(s): 0 accepted, 0 refused, 0 not RTS DLLs\n");
}

// The same report for the i386 stand-in and for the real 32-bit Windows DLL.
TEST(HostProbe, ADllReportsItsExportsVersionsLayoutAndInitialisation) {
  for (const std::string dll : {"rts101.dll", "pe/rts101.dll"}) {
    test_support::TempDir folder("tarvelo-probe");
    // The extension matters only when a folder is walked, which the folder test below covers.
    copy_dll(dll, folder / "e.txt");  // named directly, any name goes
    const Outcome o = host("--probe " + quote(folder / "e.txt"));
    EXPECT_EQ(o.code, 0) << dll;
    // The whole report is compared, so the order of the lines is fixed too: path, exports,
    // versions, layout, initialisation, summary. Version 101 is accepted here by way of the
    // adapters.
    EXPECT_EQ(o.out, (folder / "e.txt").string() + "\n" + kAllExports +
                         "  TS_VERSION 101, adapter compliance 39, stack 0\n"
                         "  layout: TS_VERSION 101, through the adapters (loco 1, cabin 1, signals 1)\n"
                         "  InitRTSLibrary: ok\n"
                         "\n1 DLL(s): 1 accepted, 0 refused, 0 not RTS DLLs\n")
        << dll;
  }
}

TEST(HostProbe, FolderWalkTakesFilesEndingInDllInAnyCaseAndEntersNoLinkedFolder) {
  test_support::TempDir folder("tarvelo-probe");
  const fs::path root = folder / "content";
  copy_dll("rts104.dll", root / "A.DLL");
  copy_dll("rts104.dll", root / "nested" / "deeper" / "b.Dll");
  // This file and the next must be passed over: one only contains .dll in the middle of its name,
  // the other has no name before the extension.
  copy_dll("rts104.dll", root / "c.dll.bak");
  copy_dll("rts104.dll", root / ".dll");
  // A folder whose name ends in .dll must not be taken for a DLL.
  fs::create_directories(root / "d.dll");
  // This DLL lies outside the probed root and can be reached only through the linked folder made
  // next, so its path in the report would show that the walk had followed the link.
  copy_dll("rts104.dll", folder / "elsewhere" / "e.dll");
  fs::create_directory_symlink(folder / "elsewhere", root / "linked");
  fs::create_symlink(root / "A.DLL", root / "f.dll");  // a linked file counts

  const Outcome o = host("--probe " + quote(root));
  EXPECT_EQ(o.code, 0);
  std::set<std::string> probed;
  // Only a DLL's path starts in the first column. Details are indented by two blanks, and the
  // summary is told apart by its " DLL(s): ".
  for (const std::string& line : lines(o.out))
    if (!line.empty() && line[0] != ' ' && line.find(" DLL(s): ") == std::string::npos) probed.insert(line);
  // A set leaves the order of the walk open, but it would also hide a DLL probed twice; the count
  // of 3 in the summary check below rules that out.
  EXPECT_EQ(probed, (std::set<std::string>{(root / "A.DLL").string(), (root / "nested/deeper/b.Dll").string(),
                                           (root / "f.dll").string()}))
      << o.out;
  EXPECT_NE(o.out.find("\n3 DLL(s): 3 accepted, 0 refused, 0 not RTS DLLs\n"), std::string::npos) << o.out;
}

TEST(HostProbe, EachRefusalHasItsLineAndOnlyRealRefusalsGiveCode2) {
  test_support::TempDir folder("tarvelo-probe");
  // Not ELF at all: the start of a PE file, written by hand.
  std::string pe(256, '\0');
  // The smallest head that passes for a PE file: MZ at the start, the offset 0x80 stored at 0x3C,
  // and the PE signature at 0x80. The machine field behind the signature, at 0x84, stays zero,
  // which is not the i386 number, hence the refusal for another processor.
  pe.replace(0, 2, "MZ");
  pe[0x3C] = '\x80';
  // The length 4 is needed, because a string built from the literal alone would end at its first
  // zero byte.
  pe.replace(0x80, 4, std::string("PE\0\0", 4));
  test_support::write_file(folder / "windows.dll", pe);
  // Each entry of `expected` must equal a whole line of the report, a trailing blank included, but
  // may stand anywhere in it. `summary` is only the beginning of the totals, so it can be cut
  // short.
  struct Case {
    std::string dll;
    std::string environment;
    std::vector<std::string> expected;  // lines that must be there
    std::string summary;
    int code;
  };
  const std::string kit = kKit.string() + "/";
  // A DLL is accepted only when both layout and initialisation pass: rts100.dll is refused though
  // its InitRTSLibrary says ok, and init_false.dll though its layout matches. no_exports.dll is
  // counted apart from refusals and so gives code 0. The quotes around DLLVersion(5) keep the
  // shell from reading the parentheses as its own syntax.
  const std::vector<Case> cases = {
      {kit + "no_exports.dll",
       "",
       {"  refused: no _InitRTSLibrary export: not an RTS DLL"},
       "0 accepted, 0 refused, 1 not RTS DLLs",
       0},
      {kit + "no_version.dll", "", {"  refused: no _DLLVersion export"}, "0 accepted, 1 refused, 0 not", 2},
      {(folder / "missing.dll").string(),
       "",
       {"  refused: LoadLibrary: " + (folder / "missing.dll").string() + ": no such file"},
       "0 accepted, 1 refused",
       2},
      {kit + "x86_64.dll",
       "",
       {"  refused: LoadLibrary: not a 32-bit Windows DLL: an ELF file of another kind (a Linux library)"},
       "0 accepted, 1 refused",
       2},
      {(folder / "windows.dll").string(),
       "",
       {"  refused: LoadLibrary: not a 32-bit Windows DLL: an image for another processor"},
       "0 accepted, 1 refused",
       2},
      {kit + "rts100.dll",
       "",
       {"  layout: refused: TS_VERSION 100 is older than RTS accepts (101)", "  InitRTSLibrary: ok"},
       "0 accepted, 1 refused",
       2},
      {kit + "rts101_38.dll",
       "",
       {"  layout: refused: layout differs and the DLL is not adapter-compliant: TS_VERSION 101 (host "
        "104); "},
       "0 accepted, 1 refused",
       2},
      {kit + "rts105.dll",
       "",
       {"  layout: refused: TS_VERSION 105 has no adapters"},
       "0 accepted, 1 refused",
       2},
      {kit + "rts104_loco.dll",
       "",
       {"  layout: TS_VERSION 104, through the adapters (loco 0, cabin 0, signals 0)"},
       "1 accepted, 0 refused",
       0},
      {kit + "rts104_cabin.dll",
       "",
       {"  layout: refused: layout differs and the DLL is not adapter-compliant: CABIN 336 (host 340); "},
       "0 accepted, 1 refused",
       2},
      {kit + "init_false.dll",
       "",
       {"  layout: matches the host", "  InitRTSLibrary: returned false"},
       "0 accepted, 1 refused",
       2},
      {kit + "crash_read.dll",
       "TARVELO_FAKE_DLL_CRASH='DLLVersion(5)'",
       {"  refused: DLLVersion(5) crashed: 0xC0000005"},
       "0 accepted, 1 refused",
       2},
      {kit + "crash_read.dll",
       "TARVELO_FAKE_DLL_CRASH=InitRTSLibrary",
       {"  InitRTSLibrary: crashed 0xC0000005"},
       "0 accepted, 1 refused",
       2},
      {kit + "crash_divide.dll",
       "TARVELO_FAKE_DLL_CRASH=InitRTSLibrary",
       {"  InitRTSLibrary: crashed 0xC0000094"},
       "0 accepted, 1 refused",
       2},
      {kit + "pe/crash_raise.dll",
       "TARVELO_FAKE_DLL_CRASH=InitRTSLibrary",
       {"  InitRTSLibrary: crashed 0xE0544C56"},
       "0 accepted, 1 refused",
       2},
      {kit + "pe/crash_stack.dll",
       "TARVELO_FAKE_DLL_CRASH=InitRTSLibrary",
       {"  InitRTSLibrary: crashed 0xC00000FD"},
       "0 accepted, 1 refused",
       2},
  };
  for (const Case& c : cases) {
    const Outcome o = host("--probe " + quote(c.dll), c.environment);
    EXPECT_EQ(o.code, c.code) << c.dll << "\n" << o.out;
    const auto got = lines(o.out);
    // An empty report must stop here, before its first line is read.
    ASSERT_FALSE(got.empty()) << c.dll;
    EXPECT_EQ(got[0], c.dll);
    for (const std::string& line : c.expected)
      EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line << "\n" << o.out;
    EXPECT_NE(o.out.find("\n1 DLL(s): " + c.summary), std::string::npos) << o.out;
  }
}

TEST(HostProbe, ADllNamedTwiceIsProbedTwiceAndALastRtsIsAFileName) {
  test_support::TempDir folder("tarvelo-probe");
  copy_dll("rts104.dll", folder / "a.dll");
  const Outcome twice = host("--probe " + quote(folder / "a.dll") + " " + quote(folder / "a.dll"));
  EXPECT_EQ(twice.code, 0);
  // Each block has five lines (path, exports, versions, layout, initialisation), so two blocks and
  // the blank line and summary make 5 + 5 + 2 = 12. A DLL merged with its repeat would give 7.
  EXPECT_EQ(std::count(twice.out.begin(), twice.out.end(), '\n'), 12) << twice.out;
  EXPECT_NE(twice.out.find("\n2 DLL(s): 2 accepted, 0 refused, 0 not RTS DLLs\n"), std::string::npos);

  // The cd makes both names relative. With no folder after it, --rts is probed as a file: its
  // heading repeats the name as given, while the loader's line shows it resolved against the
  // current folder. One refusal is enough for code 2 although a.dll is accepted.
  const Outcome o =
      test_support::output("cd " + quote(folder.path()) + " && " + quote(kHost) + " --probe a.dll --rts");
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.out.find("a.dll\n" + kAllExports), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("--rts\n  refused: LoadLibrary: " + (folder / "--rts").string() + ": no such file\n"),
            std::string::npos)
      << o.out;
}

TEST(HostProbe, DependenciesComeFromTheDllsFolderThenTheRtsFolderInAnyCase) {
  test_support::TempDir folder("tarvelo-probe");
  copy_dll("helper_user.dll", folder / "alone" / "helper_user.dll");
  copy_dll("helper_user.dll", folder / "beside" / "helper_user.dll");
  // Spelled differently from the rts_helper.dll that the DLL asks for, so finding it on a
  // case-sensitive file system needs a search that ignores case.
  copy_dll("helper/rts_helper.dll", folder / "beside" / "RTS_Helper.DLL");
  copy_dll("helper/rts_helper.dll", folder / "rts" / "rts_helper.dll");

  const Outcome missing = host("--probe " + quote(folder / "alone" / "helper_user.dll"));
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("  refused: LoadLibrary: rts_helper.dll: cannot open shared object file"),
            std::string::npos)
      << missing.out;
  // The same DLL is accepted once its helper lies beside it or in the RTS folder. The second form
  // also puts --rts in front of --probe.
  for (const std::string& arguments :
       {"--probe " + quote(folder / "beside" / "helper_user.dll"),
        "--rts " + quote(folder / "rts") + " --probe " + quote(folder / "alone" / "helper_user.dll")}) {
    const Outcome o = host(arguments);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_NE(o.out.find("  TS_VERSION 104, adapter compliance 38, stack 77\n"), std::string::npos) << o.out;
  }
}

// Under Wine the narrow command line has no letters for these: the host reads the wide one.
TEST(HostProbe, PathsOfCyrillicLettersAndBlanksAreTakenAndPrintedAsGiven) {
  // Every part of the command is put to the test: the folder, the file names and, through the DLL
  // that needs its helper, the --rts folder. If that last path were garbled, the third DLL would
  // be refused and the code would be 2.
  test_support::TempDir folder("tarvelo-probe");
  const fs::path dlls = folder / "Локомотивы и вагоны";
  copy_dll("rts104.dll", dlls / "Локо.dll");
  copy_dll("pe/rts104.dll", dlls / "Локо Windows.dll");
  copy_dll("pe/helper_user.dll", dlls / "с помощником.dll");
  copy_dll("pe/helper/rts_helper.dll", folder / "Папка RTS" / "rts_helper.dll");
  const Outcome o = host("--probe " + quote(dlls / "Локо.dll") + " " + quote(dlls / "Локо Windows.dll") +
                         " " + quote(dlls / "с помощником.dll") + " --rts " + quote(folder / "Папка RTS"));
  EXPECT_EQ(o.code, 0) << o.out;
  const auto got = lines(o.out);
  // The whole line must equal the path, so a letter replaced on its way in or out fails here.
  for (const std::string name : {"Локо.dll", "Локо Windows.dll", "с помощником.dll"})
    EXPECT_NE(std::find(got.begin(), got.end(), (dlls / name).string()), got.end()) << name << "\n" << o.out;
  EXPECT_NE(o.out.find("\n3 DLL(s): 3 accepted, 0 refused, 0 not RTS DLLs\n"), std::string::npos) << o.out;
}

// What the Windows loader refuses, with the system's error number and, when a DLL that it needs is
// missing, that DLL's name.
TEST(HostProbe, AWindowsDllTheLoaderRefusesHasTheErrorAndTheMissingDll) {
  test_support::TempDir folder("tarvelo-probe");
  copy_dll("pe/helper_user.dll", folder / "alone" / "user.dll");
  copy_dll("pe/helper_user.dll", folder / "beside" / "user.dll");
  copy_dll("pe/helper/rts_helper.dll", folder / "beside" / "RTS_Helper.DLL");
  struct Case {
    fs::path dll;
    std::string start, end;  // of the refusal's line; empty when accepted
  };
  const Case cases[] = {
      {folder / "alone" / "user.dll", "  refused: LoadLibrary: error 126: ", " (missing: rts_helper.dll)"},
      {folder / "beside" / "user.dll", "", ""},
      {kKit / "pe/dllmain_false.dll", "  refused: LoadLibrary: error 1114: ", ""},
      {kKit / "pe/bad/pe64.dll", "  refused: LoadLibrary: not a 32-bit Windows DLL: a 64-bit image", ""},
      {kKit / "pe/bad/text.dll",
       "  refused: LoadLibrary: not a 32-bit Windows DLL: no program image (no MZ header)", ""},
  };
  for (const Case& c : cases) {
    const Outcome o = host("--probe " + quote(c.dll));
    const auto got = lines(o.out);
    ASSERT_GE(got.size(), 2u) << o.out;
    EXPECT_EQ(got[0], c.dll.string());
    if (c.start.empty()) {
      EXPECT_EQ(o.code, 0) << o.out;
      // lines() has taken the newline off, so the last character of kAllExports is cut before
      // comparing.
      EXPECT_EQ(got[1], kAllExports.substr(0, kAllExports.size() - 1)) << o.out;
      continue;
    }
    EXPECT_EQ(o.code, 2) << o.out;
    // rfind() with position 0 looks at the beginning only, so 0 means that the line starts with
    // `start`.
    EXPECT_EQ(got[1].rfind(c.start, 0), 0u) << o.out;
    EXPECT_TRUE(got[1].ends_with(c.end)) << o.out;
    // After the error number, the system's text of it.
    if (c.start.ends_with(": ")) {
      // The wording belongs to the system and is not compared. The line only has to be longer than
      // its fixed beginning and end together, which means that some text stands between them.
      EXPECT_GT(got[1].size(), c.start.size() + c.end.size()) << o.out;
    }
  }
}

TEST(HostProbe, APathIsFoundWhateverTheCaseOfItsLetters) {
  test_support::TempDir folder("tarvelo-probe");
  copy_dll("rts104.dll", folder / "Trains" / "loco.dll");
  const std::string asked = (folder / "TRAINS" / "LOCO.DLL").string();
  const Outcome o = host("--probe " + quote(asked));
  EXPECT_EQ(o.code, 0) << o.out;
  // The heading keeps the spelling that was asked for, not the one on disk.
  EXPECT_EQ(lines(o.out)[0], asked);
  // Reaching the initialisation shows that the file itself was found and loaded under the other
  // spelling.
  EXPECT_NE(o.out.find("  InitRTSLibrary: ok\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace tarvelo::dllhost
