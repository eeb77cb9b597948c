// The backend fallback as a real process sees it, with the Vulkan and EGL drivers hidden from it:
// without Vulkan the automatic choice lands on OpenGL; with neither, creation fails with the
// adapter message and the exit code for no device.

#include <gtest/gtest.h>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProcessRun {
  int exit_code = -1;
  std::string output;  // standard output and standard error, without the drivers' own lines
};

ProcessRun run_gpu_info(const std::string& environment, const std::string& backend) {
  const std::string command =
      environment + " '" + tarvelo::test_support::built(TARVELO_GPU_INFO) + "' " + backend + " 2>&1";
  const auto result = tarvelo::test_support::output(command);
  ProcessRun run;
  run.exit_code = result.code;
  for (size_t at = 0; at < result.out.size();) {
    const size_t end = std::min(result.out.find('\n', at), result.out.size() - 1) + 1;
    const std::string text = result.out.substr(at, end - at);
    if (text.rfind("error: XDG_RUNTIME_DIR", 0) != 0) run.output += text;
    at = end;
  }
  return run;
}

const std::string no_vulkan = "VK_ICD_FILENAMES=/nonexistent/icd.json";
const std::string no_drivers = no_vulkan + " __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json";

TEST(GpuFallbackProcess, WithoutVulkanTheAutomaticChoiceTakesOpenGl) {
  const ProcessRun run = run_gpu_info(no_vulkan, "auto");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("backend: OpenGL\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("falling back"), std::string::npos) << run.output;
}

TEST(GpuFallbackProcess, WithoutAnyAdapterCreationFailsWithTheMessage) {
  const ProcessRun automatic = run_gpu_info(no_drivers, "auto");
  EXPECT_EQ(automatic.exit_code, 3);
  EXPECT_EQ(automatic.output, "WebGPU device failed: WebGPU adapter request failed or timed out.\n");

  const ProcessRun chosen = run_gpu_info(no_drivers, "vulkan");
  EXPECT_EQ(chosen.exit_code, 3);
  EXPECT_EQ(chosen.output,
            "No vulkan device (WebGPU adapter request failed or timed out.); falling back to the automatic "
            "choice.\nWebGPU device failed: WebGPU adapter request failed or timed out.\n");
}

}  // namespace
