// Device creation, backend choice and fallback, multisample probing and the error line.

#include "offscreen_target.h"

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_info.h"

#include <gtest/gtest.h>
#include <webgpu/wgpu.h>

namespace tarvelo::renderer {
namespace {

using testing::test_gpu;

// Lines of captured standard error that are ours; Mesa's Vulkan loader may add its own.
std::string our_lines(const std::string& captured) {
  // Each kept line retains its line break, so the result can be compared with the exact text
  // printed.
  std::string out;
  size_t at = 0;
  while (at < captured.size()) {
    size_t end = captured.find('\n', at);
    // A last line without a line break is taken to the end of the text; otherwise the break is
    // included and the next search starts behind it.
    end = end == std::string::npos ? captured.size() : end + 1;
    const std::string line = captured.substr(at, end - at);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (line.rfind("No ", 0) == 0 || line.rfind("WebGPU error", 0) == 0) out += line;
    at = end;
  }
  return out;
}

TEST(GpuDevice, VulkanDeviceOnLavapipeTakesOfferedFeatures) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  EXPECT_TRUE(gpu.error.empty());
  EXPECT_STREQ(backend_name(gpu.adapter), "Vulkan");
  EXPECT_STREQ(backend_name(nullptr), "-");
  EXPECT_STREQ(gpu_implementation_name(), "wgpu-native");
  EXPECT_NE(describe_adapter(gpu.adapter).name.find("llvmpipe"), std::string::npos);
  // Offered and enabled must agree in both directions, so the check also holds on an adapter that
  // lacks one of these features.
  for (auto feature :
       {WGPUFeatureName_TimestampQuery, WGPUFeatureName_IndirectFirstInstance,
        WGPUFeatureName_TextureCompressionBC,
        static_cast<WGPUFeatureName>(WGPUNativeFeature_TextureAdapterSpecificFormatFeatures)}) {
    EXPECT_EQ(bool(wgpuAdapterHasFeature(gpu.adapter, feature)),
              bool(wgpuDeviceHasFeature(gpu.device, feature)))
        << "feature " << feature;
  }
  // lavapipe offers BC compression; the device must have asked for it.
  EXPECT_TRUE(wgpuDeviceHasFeature(gpu.device, WGPUFeatureName_TextureCompressionBC));
}

TEST(GpuDevice, BackendSettingTexts) {
  struct Case {
    const char* text;
    std::optional<int> backend;
  };
  // The match is exact: two spellings each for dx12 and opengl, but no other letter case, no
  // trailing space and no empty text.
  for (const Case& c : {Case{"auto", 0}, Case{"vulkan", 1}, Case{"dx12", 2}, Case{"d3d12", 2},
                        Case{"opengl", 3}, Case{"gl", 3}, Case{"Vulkan", std::nullopt},
                        Case{"", std::nullopt}, Case{"vulkan ", std::nullopt}, Case{"metal", std::nullopt}}) {
    EXPECT_EQ(parse_backend_setting(c.text), c.backend) << '"' << c.text << '"';
  }
  EXPECT_STREQ(backend_setting_name(1), "vulkan");
  EXPECT_STREQ(backend_setting_name(2), "dx12");
  EXPECT_STREQ(backend_setting_name(3), "opengl");
  EXPECT_STREQ(backend_setting_name(0), "auto");
  // Numbers outside the known range are named like the automatic choice, so the name can always be
  // parsed back.
  EXPECT_STREQ(backend_setting_name(7), "auto");
  EXPECT_STREQ(backend_setting_name(-1), "auto");
}

TEST(GpuDevice, MissingBackendFallsBackToVulkanWithOneLine) {
  ::testing::internal::CaptureStderr();
  GpuDevice gpu = create_gpu_device_with_fallback(backend_dx12);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  EXPECT_STREQ(backend_name(gpu.adapter), "Vulkan");
  EXPECT_EQ(our_lines(err),
            "No dx12 device (WebGPU adapter request failed or timed out.); falling back to the automatic "
            "choice.\n");

  // Without the fallback the failure is returned to the caller as an error text, and the instance
  // made for the attempt is already gone.
  GpuDevice direct = create_gpu_device(backend_dx12);
  EXPECT_EQ(direct.device, nullptr);
  EXPECT_EQ(direct.instance, nullptr);
  EXPECT_EQ(direct.error, "WebGPU adapter request failed or timed out.");
}

TEST(GpuDevice, AutomaticChoiceTakesVulkanFirstWithoutFallbackLine) {
  ::testing::internal::CaptureStderr();
  GpuDevice gpu = create_gpu_device_auto();
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  EXPECT_STREQ(backend_name(gpu.adapter), "Vulkan");

  // Moving hands the handles over; releasing twice is harmless.
  GpuDevice moved = std::move(gpu);
  // The source must be left without handles, or both objects would release the same device.
  EXPECT_EQ(gpu.device, nullptr);
  EXPECT_NE(moved.device, nullptr);
  moved.release_webgpu();
  moved.release_webgpu();
  EXPECT_EQ(moved.instance, nullptr);
}

// llvmpipe's OpenGL is what a machine without Vulkan falls back to; a working chosen backend
// is taken without a fallback line.
TEST(GpuDevice, OpenGlBackendOnLlvmpipe) {
  ::testing::internal::CaptureStderr();
  // Checks the adapter as well as the silence: a quiet switch to Vulkan would pass the first
  // expectation but not the name check.
  GpuDevice gpu = create_gpu_device_with_fallback(backend_opengl);
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  EXPECT_STREQ(backend_name(gpu.adapter), "OpenGL");
  std::printf("opengl adapter: %s\n", describe_adapter(gpu.adapter).name.c_str());
}

TEST(GpuDevice, MultisampleCounts) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  // Counts of 0 and 1 mean no multisampling; 3 and 16 are not usable counts here and become 4.
  EXPECT_EQ(supported_msaa_samples(gpu, 0), 1u);
  EXPECT_EQ(supported_msaa_samples(gpu, 1), 1u);
  EXPECT_EQ(supported_msaa_samples(gpu, 4), 4u);
  EXPECT_EQ(supported_msaa_samples(gpu, 16), 4u);
  EXPECT_EQ(supported_msaa_samples(gpu, 3), 4u);
  // With no device there is nothing to probe, so 8 falls back to 4 as well.
  GpuDevice none;
  EXPECT_EQ(supported_msaa_samples(none, 8), 4u);

  // A probed count is either accepted by every probed format or replaced by 4; the probe's own
  // validation errors stay inside its scope.
  ::testing::internal::CaptureStderr();
  // Whether 8 and 2 work depends on the adapter, so the test accepts either outcome but insists
  // that probing prints nothing.
  const uint32_t eight = supported_msaa_samples(gpu, 8);
  const uint32_t two = supported_msaa_samples(gpu, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(eight == 8 || eight == 4) << eight;
  EXPECT_TRUE(two == 2 || two == 4) << two;
  std::printf("multisample: 8 -> %u, 2 -> %u\n", eight, two);
}

TEST(GpuDevice, ErrorLineFormats) {
  struct Case {
    WGPUStringView message;
    const char* line;
  };
  // The messages are string views: a length of 3 must cut the text to "bad", WGPU_STRLEN means
  // reading up to the terminator, and a null pointer must print as empty with either length.
  const char text[] = "bad thing happened";
  for (const Case& c :
       {Case{{text, 3}, "WebGPU error 2: bad\n"},
        Case{{text, WGPU_STRLEN}, "WebGPU error 2: bad thing happened\n"},
        Case{{nullptr, 0}, "WebGPU error 2: \n"}, Case{{nullptr, WGPU_STRLEN}, "WebGPU error 2: \n"}}) {
    ::testing::internal::CaptureStderr();
    // The 2 in the expected lines is the numeric value of the validation error type passed here.
    on_gpu_error(nullptr, WGPUErrorType_Validation, c.message, nullptr, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST(GpuDevice, UncapturedErrorsReachTheErrorLine) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ::testing::internal::CaptureStderr();
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  // WebGPU lets MapRead be combined with CopyDst only, so creating this buffer is a certain
  // validation error, raised outside any error scope.
  desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Vertex;  // not allowed together
  desc.size = 16;
  WGPUBuffer buffer = wgpuDeviceCreateBuffer(gpu.device, &desc);
  // Polling gives the implementation the chance to deliver the error before the capture ends.
  wgpuDevicePoll(gpu.device, true, nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // A failed creation may still return a handle to an invalid buffer, which needs releasing like
  // any other.
  if (buffer) wgpuBufferRelease(buffer);
  // Only the start is compared, since the rest of the message is the implementation's own wording.
  EXPECT_EQ(our_lines(err).rfind("WebGPU error 2: ", 0), 0u) << err;
}

}  // namespace
}  // namespace tarvelo::renderer
