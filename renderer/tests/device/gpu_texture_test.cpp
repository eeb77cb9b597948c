// Uploads of BC1 and RGBA8 textures from real ACE files, read back level by level, and the
// global byte total of their owners.

#include "offscreen_target.h"

#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tarvelo::renderer {
namespace {

using testing::test_gpu;
using Levels = std::vector<std::vector<uint8_t>>;

// After a failed read the caller gets an empty image, and its own ASSERTs on width or level count
// then stop the test before anything is uploaded.
formats::AceImage read_fixture(const char* name) {
  const formats::AceDecodeResult decoded = formats::read_ace_file(test_support::test_data() + "/" + name);
  EXPECT_TRUE(decoded.image) << decoded.error;
  return decoded.image.value_or(formats::AceImage{});
}

// Asks the texture itself, so the count is what was really created, not what the caller passed in.
uint32_t level_count(const OwnedTexture& owner) { return wgpuTextureGetMipLevelCount(owner.texture); }

// Bytes of a fake BC1 chain: w x h, levels down to 1 x 1, each filled with its level number.
Levels bc1_chain(uint32_t w, uint32_t h) {
  Levels levels;
  // The loop has no condition of its own: both sides shrink to 1 in the end and the return inside
  // leaves it. 4x8 gives 4x8, 2x4, 1x2 and 1x1.
  for (uint32_t i = 0;; ++i) {
    // The clamp holds the shorter side at 1 while the longer one still halves; without it that
    // side would reach 0 and the level would have no blocks.
    const uint32_t lw = std::max(w >> i, 1u), lh = std::max(h >> i, 1u);
    // Sides round up to whole 4x4 blocks of 8 bytes, so a 2x4 level still takes 8 bytes. The fill
    // is i + 1, so level 0 holds ones and no two levels of a chain look alike.
    levels.emplace_back(size_t{(lw + 3) / 4} * ((lh + 3) / 4) * 8, uint8_t(i + 1));
    if (lw == 1 && lh == 1) return levels;
  }
}

TEST(GpuTexture, Bc1FromAceFileReadsBackAsUploaded) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  // The total is shared by the whole process, so a texture still alive from an earlier test would
  // spoil the exact sums below.
  ASSERT_EQ(gpu_texture_bytes(), 0u);
  const formats::AceImage image = read_fixture("gradient32_dxt1.ace");
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.dxt1_levels.size(), 4u);  // 32, 16, 8 and 4: the levels the file stores

  // CopySrc is what allows read_texture_level to copy the levels back out.
  TextureUpload up = upload_texture_bc1(gpu.device, image.width, image.height, image.dxt1_levels,
                                        "gradient32.ace", WGPUTextureUsage_CopySrc);
  ASSERT_TRUE(up.error.empty()) << up.error;
  ASSERT_NE(up.texture.texture, nullptr);
  EXPECT_EQ(wgpuTextureGetFormat(up.texture.texture), WGPUTextureFormat_BC1RGBAUnorm);
  EXPECT_EQ(level_count(up.texture), 4u);
  // 32x32 is 8 x 8 = 64 blocks of 8 bytes, hence 512; each halving quarters that down to a single
  // block, 680 bytes in all.
  EXPECT_EQ(up.texture.bytes, 512u + 128u + 32u + 8u);
  EXPECT_EQ(gpu_texture_bytes(), up.texture.bytes);
  for (uint32_t level = 0; level < 4; ++level) {
    std::string error;
    EXPECT_EQ(read_texture_level(gpu, up.texture.texture, level, error), image.dxt1_levels[level])
        << "level " << level << " " << error;
  }
  // Assigning an empty upload releases the old texture, and the total must fall with it.
  up = TextureUpload{};
  EXPECT_EQ(gpu_texture_bytes(), 0u);
}

TEST(GpuTexture, Rgba8FromAceFileReadsBackAsUploaded) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const formats::AceImage image = read_fixture("alpha20x12_rgba.ace");
  ASSERT_EQ(image.width, 20u);
  ASSERT_EQ(image.height, 12u);
  ASSERT_EQ(image.mips.size(), 4u);  // 10x6, 5x3, 2x1, 1x1

  {
    TextureUpload up =
        upload_texture_rgba8(gpu.device, {image.width, image.height, &image.pixels, &image.mips},
                             "alpha20x12.ace", texture_format_rgba8, WGPUTextureUsage_CopySrc);
    ASSERT_TRUE(up.error.empty()) << up.error;
    EXPECT_EQ(wgpuTextureGetFormat(up.texture.texture), WGPUTextureFormat_RGBA8Unorm);
    ASSERT_EQ(level_count(up.texture), 5u);
    // 960 bytes for 20x12, then 240, 60, 8 and 4 for the smaller levels: 1272.
    uint64_t expected = image.pixels.size();
    for (const auto& level : image.mips) expected += level.size();
    EXPECT_EQ(up.texture.bytes, expected);  // without the row padding of the writes

    std::string error;
    EXPECT_EQ(read_texture_level(gpu, up.texture.texture, 0, error), image.pixels) << error;
    // image.pixels is level 0 and mips begins at level 1, hence the shift by one.
    for (uint32_t level = 1; level < 5; ++level)
      EXPECT_EQ(read_texture_level(gpu, up.texture.texture, level, error), image.mips[level - 1])
          << "level " << level << " " << error;

    // Two living owners count together.
    TextureUpload srgb = upload_texture_rgba8(gpu.device, {image.width, image.height, &image.pixels, nullptr},
                                              "cab screen (premultiplied)", texture_format_rgba8_srgb);
    ASSERT_TRUE(srgb.error.empty()) << srgb.error;
    EXPECT_EQ(wgpuTextureGetFormat(srgb.texture.texture), WGPUTextureFormat_RGBA8UnormSrgb);
    EXPECT_EQ(level_count(srgb.texture), 1u);
    // Both uploads are alive here: 1272 bytes for the full chain and 960 for the single sRGB
    // level.
    EXPECT_EQ(gpu_texture_bytes(), expected + image.pixels.size());
  }
  // The block's end has destroyed both owners, so nothing may be left in the total.
  EXPECT_EQ(gpu_texture_bytes(), 0u);
}

TEST(GpuTexture, LevelChainsThatAreUsed) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;

  TextureUpload full = upload_texture_bc1(gpu.device, 256, 256, bc1_chain(256, 256), "full");
  ASSERT_TRUE(full.error.empty()) << full.error;
  EXPECT_EQ(level_count(full.texture), 9u);
  EXPECT_EQ(full.texture.bytes, 32768u + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8);

  Levels broken = bc1_chain(256, 256);
  // Level 3 is 32x32 and needs 512 bytes; now it has 511. The chain has to end before it, although
  // the levels after it are well formed, and the upload still succeeds with levels 0 to 2.
  broken[3].pop_back();
  TextureUpload cut = upload_texture_bc1(gpu.device, 256, 256, broken, "cut");
  ASSERT_TRUE(cut.error.empty()) << cut.error;
  EXPECT_EQ(level_count(cut.texture), 3u);
  EXPECT_EQ(cut.texture.bytes, 32768u + 8192 + 2048);

  // Levels below 4 texels still take whole blocks; read back, they are what was written.
  const Levels tall = bc1_chain(4, 8);
  ASSERT_EQ(tall.size(), 4u);
  TextureUpload small = upload_texture_bc1(gpu.device, 4, 8, tall, "tall", WGPUTextureUsage_CopySrc);
  ASSERT_TRUE(small.error.empty()) << small.error;
  EXPECT_EQ(level_count(small.texture), 4u);
  // 4x8 is two blocks; 2x4, 1x2 and 1x1 each round up to one.
  EXPECT_EQ(small.texture.bytes, 16u + 8 + 8 + 8);
  for (uint32_t level = 0; level < 4; ++level) {
    std::string error;
    EXPECT_EQ(read_texture_level(gpu, small.texture.texture, level, error), tall[level]) << level << error;
  }

  // 100 x 50 has 400-byte rows, written through padded staging; the byte size stays unpadded.
  std::vector<uint8_t> pixels(100 * 50 * 4);
  // The values wrap every 256 bytes while a row has 400, so each row starts 144 further on than
  // the one before (modulo 256). A row read from the wrong offset therefore shows up as a
  // mismatch.
  std::iota(pixels.begin(), pixels.end(), uint8_t{0});
  TextureUpload odd = upload_texture_rgba8(gpu.device, {100, 50, &pixels, nullptr}, "", texture_format_rgba8,
                                           WGPUTextureUsage_CopySrc);
  ASSERT_TRUE(odd.error.empty()) << odd.error;
  EXPECT_EQ(odd.texture.bytes, 20000u);
  std::string error;
  EXPECT_EQ(read_texture_level(gpu, odd.texture.texture, 0, error), pixels) << error;

  // A level list that stops matching stops the chain; a 1 x 1 image takes no further levels.
  Levels rgba_levels{std::vector<uint8_t>(50 * 25 * 4), std::vector<uint8_t>(7)};
  // The 50x25 level has the 5000 bytes it needs. The next would be 25x12 with 1200 bytes but has
  // 7, so two levels remain.
  TextureUpload two = upload_texture_rgba8(gpu.device, {100, 50, &pixels, &rgba_levels}, "", 18);
  EXPECT_EQ(level_count(two.texture), 2u);
  std::vector<uint8_t> one_pixel(4, 9);
  Levels extra{std::vector<uint8_t>(4)};
  TextureUpload dot = upload_texture_rgba8(gpu.device, {1, 1, &one_pixel, &extra}, "", 18);
  EXPECT_EQ(level_count(dot.texture), 1u);
}

TEST(GpuTexture, RefusedUploadsAddNothing) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  // Exactly the 64 bytes of a 4x4 image, so the RGBA8 cases below fail only for the argument each
  // one changes.
  const std::vector<uint8_t> pixels(16 * 4);
  const std::vector<uint8_t> one_block(8);
  // Each case keeps its upload alive until the test ends, so a refused upload that still held a
  // texture or bytes would show in the final total.
  struct Case {
    TextureUpload upload;
    const char* error;
  };
  // 8x8 needs four blocks, 32 bytes, and gets 33. A bad level 0 is an error, unlike a bad later
  // level, which only shortens the chain.
  Levels wrong_level0 = bc1_chain(8, 8);
  wrong_level0[0].push_back(0);
  // The uploads run while this array is built. The 65536x4 case has the right byte count, 16384
  // blocks of 8, so only the size limit can refuse it. The last case needs 2^36 bytes, more than
  // 32 bits can hold, and must be reported as a byte count mismatch.
  Case cases[] = {
      {upload_texture_bc1(nullptr, 4, 4, {one_block}, ""),
       "Cannot upload a texture without a WebGPU device."},
      {upload_texture_rgba8(nullptr, {4, 4, &pixels, nullptr}, "", 18),
       "Cannot upload a texture without a WebGPU device."},
      {upload_texture_bc1(gpu.device, 2, 2, {one_block}, ""), "BC1 level 0 must be whole 4x4 blocks."},
      {upload_texture_bc1(gpu.device, 0, 4, {one_block}, ""), "BC1 level 0 must be whole 4x4 blocks."},
      {upload_texture_bc1(gpu.device, 4, 6, {one_block}, ""), "BC1 level 0 must be whole 4x4 blocks."},
      {upload_texture_bc1(gpu.device, 4, 4, {}, ""), "BC1 level 0 must be whole 4x4 blocks."},
      {upload_texture_bc1(gpu.device, 8, 8, wrong_level0, ""), "BC1 level 0 has the wrong number of blocks."},
      {upload_texture_bc1(gpu.device, 65536, 4, {std::vector<uint8_t>(65536 / 4 * 8)}, ""),
       "The texture is larger than the device allows."},
      {upload_texture_rgba8(gpu.device, {4, 4, nullptr, nullptr}, "", 18),
       "RGBA8 image dimensions or pixels are invalid."},
      {upload_texture_rgba8(gpu.device, {0, 4, &pixels, nullptr}, "", 18),
       "RGBA8 image dimensions or pixels are invalid."},
      {upload_texture_rgba8(gpu.device, {4, 5, &pixels, nullptr}, "", 18),
       "RGBA8 image byte count does not match its dimensions."},
      {upload_texture_rgba8(gpu.device, {1073741824u, 0x10, &pixels, nullptr}, "", 18),
       "RGBA8 image byte count does not match its dimensions."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.upload.error, c.error);
    EXPECT_EQ(c.upload.texture.texture, nullptr) << c.error;
    EXPECT_EQ(c.upload.texture.bytes, 0u) << c.error;
  }
  EXPECT_EQ(gpu_texture_bytes(), 0u);
}

// lavapipe offers BC compression, so the tests' device has it; a device asked for no features
// stands for one without it. BC1 uploads are then refused (the caller uploads the RGBA8 decode
// instead) and nothing is counted.
TEST(GpuTexture, DeviceWithoutBcRefusesBc1AndTakesRgba8) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  WGPUDevice plain = nullptr;
  // The initialiser's defaults request no features, so the device comes without BC even though its
  // adapter offers it.
  WGPUDeviceDescriptor desc = WGPU_DEVICE_DESCRIPTOR_INIT;
  WGPURequestDeviceCallbackInfo callback = WGPU_REQUEST_DEVICE_CALLBACK_INFO_INIT;
  // This mode lets the callback run from wgpuInstanceProcessEvents, which the loop below keeps
  // calling.
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  // A C callback cannot capture, so the device travels out through userdata1. On failure nothing
  // is written and plain stays null.
  callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView, void* out,
                         void*) {
    if (status == WGPURequestDeviceStatus_Success) *static_cast<WGPUDevice*>(out) = device;
  };
  callback.userdata1 = &plain;
  wgpuAdapterRequestDevice(gpu.adapter, &desc, callback);
  // The bound turns a request that never answers into a failed ASSERT instead of a hang.
  for (int i = 0; i < 500 && !plain; ++i) wgpuInstanceProcessEvents(gpu.instance);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(wgpuDeviceHasFeature(plain, WGPUFeatureName_TextureCompressionBC));

  const formats::AceImage image = read_fixture("gradient32_dxt1.ace");
  ASSERT_FALSE(image.dxt1_levels.empty());
  {
    const TextureUpload bc1 =
        upload_texture_bc1(plain, image.width, image.height, image.dxt1_levels, "no bc");
    EXPECT_EQ(bc1.error, "The device has no BC textures.");
    EXPECT_EQ(bc1.texture.texture, nullptr);
    EXPECT_EQ(gpu_texture_bytes(), 0u);
    // Same file, same device: the decoded pixels need no BC support, so this path has to work
    // where the one above was refused.
    const TextureUpload rgba = upload_texture_rgba8(
        plain, {image.width, image.height, &image.pixels, &image.mips}, "decoded", texture_format_rgba8);
    EXPECT_TRUE(rgba.error.empty()) << rgba.error;
    EXPECT_NE(rgba.texture.texture, nullptr);
    EXPECT_GT(gpu_texture_bytes(), 0u);
  }
  EXPECT_EQ(gpu_texture_bytes(), 0u);
  // Released only after the block above has destroyed the uploads made on this device.
  wgpuDeviceRelease(plain);
}

TEST(GpuTexture, OwnersMoveTheirBytes) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const std::vector<uint8_t> small(4 * 4 * 4), large(8 * 8 * 4);
  // The owner is moved out of a temporary upload. The emptied temporary must not release or
  // subtract anything when it dies, or the sum below would come out short.
  OwnedTexture a = upload_texture_rgba8(gpu.device, {4, 4, &small, nullptr}, "a", 18).texture;
  OwnedTexture b = upload_texture_rgba8(gpu.device, {8, 8, &large, nullptr}, "b", 18).texture;
  EXPECT_EQ(gpu_texture_bytes(), 64u + 256u);

  OwnedTexture& same = a;
  // A move assignment that dropped its old texture before checking for itself would release the
  // very texture it is meant to keep.
  a = std::move(same);  // self-assignment changes nothing
  EXPECT_NE(a.texture, nullptr);
  EXPECT_EQ(gpu_texture_bytes(), 320u);

  a = std::move(b);  // a's old texture goes, b's moves over
  EXPECT_EQ(a.bytes, 256u);
  // The moved-from owner is inspected on purpose: it must be left null and at zero bytes, or both
  // owners would later release one texture and subtract its bytes twice.
  EXPECT_EQ(b.texture, nullptr);
  EXPECT_EQ(b.bytes, 0u);
  // Only a's old 64 bytes leave the total of 320; the 256 that moved are counted once.
  EXPECT_EQ(gpu_texture_bytes(), 256u);

  // Move construction hands the texture on without touching the total.
  OwnedTexture c(std::move(a));
  EXPECT_EQ(a.texture, nullptr);
  EXPECT_EQ(gpu_texture_bytes(), 256u);
  // Assigning an empty owner releases what c held. a and b are already empty, so their destructors
  // have nothing left to subtract.
  c = OwnedTexture{};
  EXPECT_EQ(gpu_texture_bytes(), 0u);
}

}  // namespace
}  // namespace tarvelo::renderer
