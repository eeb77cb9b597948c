// The listing written by --dump (bytes checked with xxd) and its comparison with listings in
// UTF-16LE made by iconv, through the program and through the comparison itself.
#include "tarvelo/tools/signal_assembly.h"
#include "signal_check_program.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/test_support/paths.h"

#include <sstream>

namespace tarvelo::tools {
namespace {

using testing::demo_root;
using testing::read_file;
using testing::signal_check;
using testing::write_file;
namespace fs = std::filesystem;

// Gets the listing straight from the loaders, without the program, as the expected text for the
// tests below. With no script it returns an empty text after the failed expectation, so that no
// element is read out of range.
std::string demo_listing() {
  core::Vfs vfs;
  core::mount_installation(vfs, demo_root().root(), core::read_vfs_config(demo_root().root()));
  const auto folder = *core::VirtualPath::parse("ROUTES/Demo");
  const formats::SignalConfig config = formats::load_signal_config(vfs, folder);
  const formats::SignalScriptFile scripts = formats::load_signal_scripts(vfs, folder, config);
  EXPECT_EQ(scripts.scripts.size(), 1u);
  return scripts.scripts.empty() ? "" : scripts.scripts[0].listing;
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would give a negative index into the digits. A carriage
  // return becomes "0d", the lower-case form xxd prints.
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The UTF-8 text as UTF-16LE by iconv, with the FF FE mark first when asked.
fs::path utf16(const fs::path& folder, const std::string& name, const std::string& text, bool mark) {
  // The source text stays beside the result under the added .utf8 ending, so the two names cannot
  // clash.
  const fs::path in = folder / (name + ".utf8"), out = folder / name;
  write_file(in, text);
  // The octal escapes 377 and 376 are the bytes FF and FE. The braces send the mark and the
  // converted text into one output file, in that order.
  const std::string command = std::string("{ ") + (mark ? "printf '\\377\\376'; " : "") +
                              "iconv -f UTF-8 -t UTF-16LE " + test_support::quote(in) + "; } > " +
                              test_support::quote(out);
  EXPECT_EQ(test_support::run(command), 0) << command;
  return out;
}

// Checks the dump byte for byte: a SCRIPT line and a blank line in front, the listing, then two
// line ends.
TEST(SignalListing, DumpIsExactlyTheFramedListing) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path dump = demo_root().folder() / "dump" / "listing.txt";
  fs::create_directories(dump.parent_path());
  const auto r = signal_check({demo_root().root().string(), "Demo", "--dump", dump.string()});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  assembly written to " + dump.string() + "\n"), std::string::npos) << r.out;
  const std::string listing = demo_listing();
  ASSERT_FALSE(listing.empty());
  const auto xxd = test_support::output("xxd -p " + test_support::quote(dump));
  ASSERT_EQ(xxd.code, 0);
  std::string dumped = xxd.out;
  // xxd -p breaks its output into lines, which the expected hex text does not have.
  std::erase(dumped, '\n');
  EXPECT_EQ(dumped, hex("SCRIPT demohome\r\n\r\n" + listing + "\r\n\r\n"));
}

TEST(SignalListing, DumpThatCannotBeWrittenFails) {
  ASSERT_TRUE(demo_root().ok());
  // The parent folder does not exist and the program is expected not to create it, so the write
  // has to fail.
  const fs::path bad = demo_root().folder() / "no-such-folder" / "listing.txt";
  const auto r = signal_check({demo_root().root().string(), "Demo", "--dump", bad.string()});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("  --dump: cannot write " + bad.string() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("assembly written to"), std::string::npos) << r.out;
}

TEST(SignalListing, SeveralRoutesDumpToFilesOfTheirOwn) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path root = demo_root().copy("two-routes");
  // The second route is a copy of the first, so its dump must be identical even though the file
  // name differs.
  fs::copy(root / "ROUTES" / "Demo", root / "ROUTES" / "Second", fs::copy_options::recursive);
  const fs::path dump = root / "listing.txt";
  const auto r = signal_check({root.string(), "Demo", "Second", "--dump", dump.string()});
  EXPECT_EQ(r.code, 0) << r.out;
  // With two routes the plain name must stay unused; each listing goes to a tagged file.
  EXPECT_FALSE(fs::exists(dump));
  const std::string listing = read_file(root / "listing_Demo.txt");
  EXPECT_NE(listing.find("SCRIPT demohome\r\n"), std::string::npos);
  EXPECT_EQ(read_file(root / "listing_Second.txt"), listing);
}

TEST(SignalListing, ProgramComparesWithRtsListings) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path folder = demo_root().folder() / "asm";
  // The program compares the framed listing, so the reference needs the same frame around it.
  const std::string ours = "SCRIPT demohome\r\n\r\n" + demo_listing() + "\r\n\r\n";
  const std::string root = demo_root().root().string();
  // The byte order mark is optional and must not count as text, so both forms have to match fully.
  for (const bool mark : {false, true}) {
    const fs::path same = utf16(folder, mark ? "same-marked" : "same", ours, mark);
    const auto r = signal_check({root, "Demo", "--asm", same.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    const size_t lines = split_crlf_lines(ours).size();
    EXPECT_NE(r.out.find("  assembly vs RTS: " + std::to_string(lines) + " lines, 0 differ\n"),
              std::string::npos)
        << r.out;
  }
  std::vector<std::string> lines = split_crlf_lines(ours);
  ASSERT_GT(lines.size(), 3u);
  const std::string old_line = lines[2];
  std::string edited;
  // No line end after the last piece: the split already keeps an empty one there, and another CRLF
  // would add a second difference.
  for (size_t i = 0; i < lines.size(); ++i)
    edited += (i == 2 ? "EDITED" : lines[i]) + (i + 1 < lines.size() ? "\r\n" : "");
  const auto r = signal_check({root, "Demo", "--asm", utf16(folder, "edited", edited, true).string()});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("  line 3: Tarvelo '" + old_line + "' | RTS 'EDITED'\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" lines, 1 differ\n"), std::string::npos) << r.out;

  write_file(folder / "empty", "");
  // An empty file is reported just like a missing one, and no summary may follow.
  for (const fs::path& unreadable : {folder / "empty", folder / "missing"}) {
    const auto bad = signal_check({root, "Demo", "--asm", unreadable.string()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("  --asm: cannot read " + unreadable.string() + "\n"), std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("assembly vs RTS"), std::string::npos) << bad.out;
  }
}

TEST(SignalListing, ComparisonLineByLine) {
  const fs::path folder =
      fs::path(test_support::binary_dir()) / "signal-check-asm" / std::to_string(getpid());
  fs::remove_all(folder);
  struct Case {
    const char* name;
    std::string ours;
    std::string rts;
    const char* summary;
    // Difference lines expected in the output, which stop at 10 even when more lines differ.
    size_t reported;
  };
  std::string thirty_a, thirty_b;
  // Thirty line ends cut into 31 pieces; the last is empty on both sides, which is why the summary
  // says 31 lines and 30 differ.
  for (int i = 0; i < 30; ++i) thirty_a += "a\r\n", thirty_b += "b\r\n";
  const std::vector<Case> cases = {
      {"shorter", "x\r\ny", "x\r\ny\r\nz", "  assembly vs RTS: 3 lines, 1 differ\n", 1},
      {"thirty", thirty_a, thirty_b, "  assembly vs RTS: 31 lines, 30 differ\n", 10},
      {"bare-lf", "a\r\nb\r\nc", "a\nb\nc", "  assembly vs RTS: 1 lines, 3 differ\n", 3},
      {"blanks", "A b\r\nc\r\nd", "a b\r\nc \r\n\td", "  assembly vs RTS: 3 lines, 3 differ\n", 3},
      {"cyrillic", "signal ??", "signal Щё", "  assembly vs RTS: 1 lines, 0 differ\n", 0},
  };
  // The summary counts the lines of the RTS side. In "bare-lf" that side is a single line, since a
  // lone LF does not cut, yet all three of ours differ. In "cyrillic" each letter is one unit and
  // reads as '?', so nothing differs.
  for (const Case& c : cases) {
    std::ostringstream out;
    const int result = compare_assembly(c.ours, utf16(folder, c.name, c.rts, false).string(), out);
    EXPECT_EQ(result, c.reported > 0 ? 1 : 0) << c.name;
    const std::string text = out.str();
    EXPECT_TRUE(text.ends_with(c.summary)) << c.name << ": " << text;
    size_t shown = 0;
    // The two leading spaces and the space after the word keep the summary's "lines," from being
    // counted.
    for (size_t at = text.find("  line "); at != std::string::npos; at = text.find("  line ", at + 1))
      ++shown;
    EXPECT_EQ(shown, c.reported) << c.name << ": " << text;
  }
  std::ostringstream out;
  // Our side runs out first here, the reverse of what "bare-lf" covers.
  compare_assembly("x", utf16(folder, "end", "x\r\ny", false).string(), out);
  EXPECT_NE(out.str().find("  line 2: Tarvelo '<end>' | RTS 'y'\n"), std::string::npos) << out.str();
  fs::remove_all(folder);
}

TEST(SignalListing, Utf16ReadingAndLineCutting) {
  const fs::path folder =
      fs::path(test_support::binary_dir()) / "signal-check-utf16" / std::to_string(getpid());
  fs::remove_all(folder);
  // The length is given because the text holds NUL bytes, where a plain literal would end. Five
  // bytes make two units, and the lone C is dropped.
  write_file(folder / "odd", std::string("A\0B\0C", 5));
  EXPECT_EQ(read_utf16_listing((folder / "odd").string()), "AB");
  // The literal is split because the A would otherwise be read as another digit of the hex escape.
  // The bytes 1F 04 form the unit 0x041F, which is outside ASCII and becomes '?'.
  write_file(folder / "mark", std::string("\xFF\xFE"
                                          "A\0\x1F\x04",
                                          6));
  EXPECT_EQ(read_utf16_listing((folder / "mark").string()), "A?");
  EXPECT_EQ(read_utf16_listing((folder / "none").string()), "");

  using L = std::vector<std::string>;
  // Even an empty text is one empty line, and a closing CRLF adds an empty last one.
  EXPECT_EQ(split_crlf_lines(""), L{""});
  EXPECT_EQ(split_crlf_lines("a\r\n"), (L{"a", ""}));
  // A lone CR or LF stays inside its line; only the pair cuts.
  EXPECT_EQ(split_crlf_lines("a\rb\nc\r\n\r\nd"), (L{"a\rb\nc", "", "d"}));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarvelo::tools
