// The release document's reader, the "What's new" summary and the version rule.
#include "tarvelo/update/release.h"
#include "tarvelo/update/version.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using tarvelo::update::is_newer;
using tarvelo::update::parse_release;
using tarvelo::update::parse_version;
using tarvelo::update::whats_new_summary;

// The text goes into the array as it is, so a caller can also pass elements that are no objects,
// such as a bare 5.
std::string release_with_assets(const std::string& assets) {
  return R"({"tag_name":"v0.12.0","html_url":"https://example.org/r","body":"","assets":[)" + assets + "]}";
}

// `more` lands right after the closing quote of the address and must therefore begin with a comma.
// The name is not escaped: four backslashes in a C++ literal are two in the JSON and one in the
// name that the reader sees.
std::string asset(const std::string& name, const std::string& more = "") {
  return R"({"name":")" + name + R"(","browser_download_url":"https://example.org/)" + name + "\"" + more +
         "}";
}

TEST(ReleaseReader, RefusesDocumentsThatAreNoRelease) {
  // Each document is paired with the exact error. "{}" lacks both a tag and assets and reports the
  // tag, so that is looked at first. The archive cases show that the capital in "Tarvelo" counts,
  // that a .tar.gz is not taken and that an http address rules an asset out.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "no tag_name"},
      {R"({"tag_name":""})", "no tag_name"},
      {"[]", "not a release's JSON"},
      {"", "not a release's JSON"},
      {"{}x", "not a release's JSON"},
      {R"({"tag_name":"v1.0.0"})", "no Linux archive in the release"},
      {release_with_assets(asset("tarvelo-linux-x64.zip")), "no Linux archive in the release"},
      {release_with_assets(asset("Tarvelo-linux-x64.tar.gz")), "no Linux archive in the release"},
      {release_with_assets(
           R"({"name":"Tarvelo-linux-x64.zip","browser_download_url":"http://example.org/a"})"),
       "no Linux archive in the release"},
      // An archive named with a path or with control bytes refuses the release, named (control
      // bytes shown as '?'), though a plain archive follows.
      {release_with_assets(asset("Tarvelo-linux-x64/../x.zip") + "," + asset("Tarvelo-linux-x64.zip")),
       "an asset name that is no plain file name in the release: Tarvelo-linux-x64/../x.zip"},
      {release_with_assets(asset("Tarvelo-linux-x64\\\\x.zip")),
       "an asset name that is no plain file name in the release: Tarvelo-linux-x64\\x.zip"},
      {release_with_assets(asset("Tarvelo-linux-x64\\u001b[2J.zip")),
       "an asset name that is no plain file name in the release: Tarvelo-linux-x64?[2J.zip"},
  };
  for (const auto& [document, message] : cases) {
    std::string error;
    EXPECT_FALSE(parse_release(document, &error).has_value()) << document;
    EXPECT_EQ(error, message) << document;
  }
}

TEST(ReleaseReader, ChoosesTheFirstArchiveWithItsDigestSizeAndChecksumAsset) {
  std::string error;
  // The 5 and the Windows archive are passed over, and the first Linux archive is taken although
  // its ending is in capitals; the one with size 42 comes too late. Its size of -5 is read as 0,
  // and the digest loses its prefix and turns to lower case.
  const auto r = parse_release(
      release_with_assets(
          "5," + asset("Tarvelo-windows-x64.zip") + "," +
          asset("Tarvelo-linux-x64-0.12.0.ZIP", R"(,"size":-5,"digest":"sha256:ABCDEF")") + "," +
          asset("Tarvelo-linux-x64-0.12.0.zip", R"(,"size":42)") + "," +
          asset("Tarvelo-linux-x64-0.12.0.ZIP.sha256") + "," +
          R"({"name":"Tarvelo-linux-x64-0.12.0.ZIP.sha256","browser_download_url":"https://example.org/last"})"),
      &error);
  ASSERT_TRUE(r.has_value()) << error;
  EXPECT_EQ(r->tag, "v0.12.0");
  EXPECT_EQ(r->page, "https://example.org/r");
  EXPECT_EQ(r->asset_name, "Tarvelo-linux-x64-0.12.0.ZIP");
  EXPECT_EQ(r->download_url, "https://example.org/Tarvelo-linux-x64-0.12.0.ZIP");
  EXPECT_EQ(r->size, 0u);
  EXPECT_EQ(r->sha256, "abcdef");
  EXPECT_EQ(r->sha256_url, "https://example.org/last");  // the last checksum asset of that name wins
}

TEST(ReleaseReader, DigestNeedsItsLowerCasePrefixAndChecksumAssetMustBeHttps) {
  std::string error;
  // A digest or checksum address that does not qualify is left empty without refusing the release.
  // The fractional size 7.9 is cut to 7, not rounded to 8.
  const auto r = parse_release(
      release_with_assets(
          asset("Tarvelo-linux-x64.zip", R"(,"digest":"SHA256:abc","size":7.9)") +
          R"(,{"name":"Tarvelo-linux-x64.zip.sha256","browser_download_url":"http://example.org/s"})"),
      &error);
  ASSERT_TRUE(r.has_value()) << error;
  EXPECT_EQ(r->sha256, "");
  EXPECT_EQ(r->sha256_url, "");
  EXPECT_EQ(r->size, 7u);
}

TEST(ReleaseReader, SummarisesTheWhatsNewSection) {
  // The heading needs exactly three signs and a blank after them, but the phrase may stand
  // anywhere in it. Blank lines before the text are skipped, the lines are trimmed and joined with
  // one blank, and a heading of another level ends the text too: "\tone\t", "two", "# next" gives
  // "one two".
  const std::pair<std::string, std::string> cases[] = {
      {"Intro\r\n### What's new\r\n\r\nFaster loading\r\n  of routes.\r\n\r\n### Fixes\r\n",
       "Faster loading of routes."},
      {"## What's new\nnot a third-level heading", ""},
      {"###What's new\nno blank after the signs", ""},
      {"### Notes: What's new here\n \t\n\tone\t\ntwo\n# next", "one two"},
      {"### What's new\nlast line", "last line"},
      {"### What's new\n", ""},
      {"no heading", ""},
  };
  for (const auto& [body, summary] : cases) EXPECT_EQ(whats_new_summary(body), summary) << body;
}

TEST(ReleaseReader, ReadsVersionsAndComparesThem) {
  struct Case {
    const char* text;
    bool valid;
    int major, minor, patch;
  };
  // Major and minor must both be readable numbers, while the patch falls back to 0:
  // "1.2.99999999999" overflows in the patch and is still 1.2.0, but the same digits as the major
  // number refuse the text.
  const Case versions[] = {
      {"v0.12.0", true, 0, 12, 0},        {"V1.2.3", true, 1, 2, 3}, {"0.11", true, 0, 11, 0},
      {"1.2.3-rc1", true, 1, 2, 3},       {"1.2.x", true, 1, 2, 0},  {"-1.2", true, -1, 2, 0},
      {"1.2.99999999999", true, 1, 2, 0}, {"12", false, 0, 0, 0},    {"1.x", false, 0, 0, 0},
      {"word", false, 0, 0, 0},           {"", false, 0, 0, 0},      {"99999999999.1", false, 0, 0, 0},
  };
  for (const Case& c : versions) {
    const auto v = parse_version(c.text);
    ASSERT_EQ(v.has_value(), c.valid) << c.text;
    if (v) {
      EXPECT_EQ((std::array{v->major, v->minor, v->patch}), (std::array{c.major, c.minor, c.patch}))
          << c.text;
    }
  }
  // The numbers are compared from the left, so 0.10.9 is older than 0.11.0 despite its higher
  // patch. If either side is no version, as "latest" or "dev", the answer is false and nothing is
  // offered.
  EXPECT_FALSE(is_newer("v0.11.0", "0.11.0"));
  EXPECT_TRUE(is_newer("v0.11.1", "0.11.0"));
  EXPECT_FALSE(is_newer("v0.10.9", "0.11.0"));
  EXPECT_TRUE(is_newer("v1.0.0", "0.99.99"));
  EXPECT_FALSE(is_newer("latest", "0.11.0"));
  EXPECT_FALSE(is_newer("v9.0.0", "dev"));
}

}  // namespace
