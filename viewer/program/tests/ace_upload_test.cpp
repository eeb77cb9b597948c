// The program's texture upload check on ACE files an independent script writes.

#include <gtest/gtest.h>

#include "child_process.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
using tarvelo::test_support::quote;
using tarvelo::test_support::TempDir;

// Runs the built viewer with --ace on generated textures and compares its exit code and output
// with exact text. The suite's setup writes the fixtures once into a shared temporary folder, and
// the tests reach them through check(). Expected codes are 0 for an upload, 2 for a decode
// failure, 3 for no device and 4 for a refused upload.
const std::string banner = "Tarvelo viewer\nassets: tarvelo_assets\nrenderer backend: wgpu-native\n";

class AceUpload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new TempDir("viewer-ace");
    const std::string script =
        tarvelo::test_support::source_dir() + "/viewer/scenes/tests/tools/make_ace_fixtures.py";
    ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(script) + " " + quote(fixtures_->path())), 0);
  }
  static void TearDownTestSuite() { delete fixtures_; }

  static ChildResult check(const std::string& file, const ChildSetup& setup = {}) {
    // The caller's setup is const, so a copy takes the extra variable, which points the XDG data
    // directory into the fixture folder.
    ChildSetup s = setup;
    s.environment.push_back({"XDG_DATA_HOME", (fixtures_->path() / "data").string()});
    return run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                     {"--ace", (fixtures_->path() / file).string()}, s);
  }
  // Lines the drivers write about the machine are not ours.
  static std::string own_lines(const std::string& text) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
      // A last line without a newline counts too: for "ab" find gives npos, the minimum is 1 and
      // end is 2. Empty text never gets here, where size() - 1 would wrap around.
      const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
      const std::string line = text.substr(at, end - at);
      if (line.rfind("error: XDG_RUNTIME_DIR", 0) != 0) kept += line;
      at = end;
    }
    return kept;
  }

  static TempDir* fixtures_;
};
TempDir* AceUpload::fixtures_ = nullptr;

TEST_F(AceUpload, DecodedTexturesAreUploaded) {
  for (const char* file : {"rgba64.ace", "rgba64_zlib.ace", "dxt64.ace"}) {
    const ChildResult r = check(file);
    EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
    EXPECT_EQ(r.out, banner + "uploaded RGBA8 texture: 64x64\n") << file;
  }
}

TEST_F(AceUpload, DamagedFilesReportTheReadersText) {
  struct Case {
    const char* file;
    std::string error;
  };
  // Built in the test body because the last message contains the temporary folder's path, known
  // once the suite's setup has run.
  for (const Case& c : std::vector<Case>{
           {"envelope.ace", "Unrecognised ACE envelope."},
           {"channels.ace", "Structured ACE has an unsupported channel count."},
           {"rows.ace", "ACE scanline offset points beyond file data."},
           {"zlib_size.ace", "Compressed ACE has no valid declared inflated size."},
           {"missing.ace", "Cannot open ACE file: " + (fixtures_->path() / "missing.ace").string()}}) {
    const ChildResult r = check(c.file);
    EXPECT_EQ(r.exit_code, 2) << c.file;
    // Compared without own_lines(), so even a driver's line on stderr fails this check.
    EXPECT_EQ(r.err, "ACE decode failed: " + c.error + "\n") << c.file;
    EXPECT_EQ(r.out, banner);
  }
}

TEST_F(AceUpload, WithoutDriversTheDeviceFailsWithThree) {
  // Manifest paths that do not exist leave both the Vulkan loader and EGL without a driver to
  // offer an adapter.
  const ChildResult r = check("rgba64.ace", {{{"VK_ICD_FILENAMES", "/nonexistent/icd.json"},
                                              {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json"}},
                                             {},
                                             {}});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(own_lines(r.err), "WebGPU device failed: WebGPU adapter request failed or timed out.\n");
}

TEST_F(AceUpload, ASideBeyondTheDeviceLimitFailsTheUploadWithFour) {
  const ChildResult r = check("wide16384.ace");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(own_lines(r.err),
            "WebGPU texture upload failed: The texture is larger than the device allows.\n");
}

}  // namespace
