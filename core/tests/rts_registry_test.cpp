// The RTS folder from the registry of a compatibility prefix of the tests' own: the values and views
// in their order, folders without ROUTES passed over, and what finds nothing says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tarvelo/core/rts_registry.h"
#include "tarvelo/test_support/compatibility_prefix.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::CompatibilityPrefix;
using tarvelo::test_support::registry_head;
using tarvelo::test_support::registry_key;

// The C++ literal halves the backslashes, which leaves two for each separator, the way the
// registry text itself writes one.
constexpr const char* kKey = "Software\\\\Microsoft\\\\Microsoft Games\\\\Train Simulator\\\\1.0";
// Wow6432Node is where 64-bit Windows keeps the keys of 32-bit programs; a 32-bit prefix has no
// such branch and uses kKey directly.
constexpr const char* kNarrowKey =
    "Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Train Simulator\\\\1.0";

// Brings the result to canonical form so it can be compared with the fs::canonical folders of the
// tests. "(none)" stands for no result and passes through unchanged as long as nothing of that
// name exists in the working directory.
fs::path found(std::string* why = nullptr) {
  return fs::weakly_canonical(tarvelo::core::rts_root_from_registry(why).value_or("(none)"));
}

TEST(RtsRegistry, TheFirstValueWhoseFolderHoldsRoutesIsTheInstallation) {
  const CompatibilityPrefix prefix;
  const fs::path narrow =
      fs::canonical(prefix.make_folder("Program Files (x86)/Microsoft Games/Train Simulator", true));
  const fs::path wide = fs::canonical(prefix.make_folder("Games/RTS", true));
  prefix.make_folder("Empty", false);
  // The value differs from the folder made above in case and ends in a backslash, so a match needs
  // a lookup that ignores both.
  const std::string installed =
      "\"Path\"=\"C:\\\\PROGRAM FILES (X86)\\\\Microsoft Games\\\\Train Simulator\\\\\"";
  // In the passed-over case Path names a folder without ROUTES and EXEPath one that does not
  // exist, so the search has to reach EXE Path. In the last case %SystemDrive% has to become C:
  // first.
  const struct {
    const char* what;
    std::string text;
    fs::path folder;
  } cases[] = {
      {"the 32-bit view of a 64-bit prefix", registry_head() + registry_key(kNarrowKey, installed), narrow},
      {"the 64-bit view when the 32-bit one has none", registry_head() + registry_key(kKey, installed),
       narrow},
      {"the 32-bit view first",
       registry_head() + registry_key(kNarrowKey, installed) +
           registry_key(kKey, "\"Path\"=\"C:\\\\Games\\\\RTS\""),
       narrow},
      {"a 32-bit prefix", registry_head(false) + registry_key(kKey, "\"Path\"=\"c:/games/rts\""), wide},
      {"a folder without ROUTES passed over for the next value",
       registry_head() + registry_key(kNarrowKey,
                                      "\"Path\"=\"C:\\\\Empty\"\n\"EXEPath\"=\"C:\\\\Nowhere\"\n"
                                      "\"EXE Path\"=\"C:\\\\Games\\\\RTS\""),
       wide},
      {"an expanded value",
       registry_head() + registry_key(kNarrowKey, "\"Path\"=str(2):\"%SystemDrive%\\\\Games\\\\RTS\""), wide},
  };
  for (const auto& c : cases) {
    prefix.write_registry(c.text);
    // The marker shows that a successful search leaves the caller's text alone.
    std::string why = "(untouched)";
    EXPECT_EQ(found(&why), c.folder) << c.what;
    EXPECT_EQ(why, "(untouched)") << c.what;
  }
}

TEST(RtsRegistry, NothingFoundSaysWhy) {
  const fs::path none("(none)");
  std::string why;
  {
    // The inner braces end this prefix before the next one is made below.
    const CompatibilityPrefix prefix;
    prefix.make_folder("Empty", false);
    const fs::path reg = prefix.path() / "system.reg";
    // The binary text is given with its length of 8 because it holds NUL bytes, at which a plain
    // literal would end.
    const struct {
      const char* what;
      std::string text;  // empty: no file
      std::string why;
    } cases[] = {
        {"no registry file", "", reg.string() + ": not there"},
        {"a file that is no text", std::string("MZ\x90\0\x03\0\0\0", 8),
         reg.string() + ": not a registry text"},
        {"no key", registry_head(),
         "the registry of " + prefix.path().string() + " names no RTS folder with ROUTES"},
        {"a folder without ROUTES", registry_head() + registry_key(kNarrowKey, "\"Path\"=\"C:\\\\Empty\""),
         "the registry of " + prefix.path().string() + " names no RTS folder with ROUTES"},
        {"an empty value and a drive that is not there",
         registry_head() + registry_key(kNarrowKey, "\"Path\"=\"\"\n\"EXEPath\"=\"Q:\\\\RTS\""),
         "the registry of " + prefix.path().string() + " names no RTS folder with ROUTES"},
    };
    for (const auto& c : cases) {
      // The file of the case before must not remain, above all for the case that expects none.
      // Removing a file that is not there is no error.
      fs::remove(reg);
      if (!c.text.empty()) prefix.write_registry(c.text);
      EXPECT_EQ(found(&why), none) << c.what;
      EXPECT_EQ(why, c.why) << c.what;
    }
  }
  // Without a prefix at all.
  const CompatibilityPrefix elsewhere;
  const fs::path gone = elsewhere.path() / "gone";
  // The last argument makes setenv replace a value that is already set. The folder it names was
  // never created.
  setenv("WINEPREFIX", gone.c_str(), 1);
  EXPECT_EQ(found(&why), none);
  EXPECT_EQ(why, "no Windows-compatibility prefix at " + gone.string());
}

}  // namespace
