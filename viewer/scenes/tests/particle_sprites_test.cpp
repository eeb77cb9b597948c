// Smoke and rain drawn on lavapipe: the sprites come out at the radius the stepping gives them,
// and a smoke texture is looked up once per path, quietly when missing, with a line when damaged.

#include "gpu_errors.h"
#include "offscreen_target.h"
#include "overlay_camera.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/effects/particle_effects.h"
#include "tarvelo/viewer/scenes/effects/smoke_effects.h"

namespace tarvelo::viewer {
namespace {

using renderer::testing::OffscreenTarget;
using renderer::testing::test_gpu;

constexpr uint32_t kSize = 64;
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_RGBA8Unorm;
const glm::vec4 kWhite(1.0f);

// The tests' steps of 0.6 s lean on rate 2: the first puff is due after 0.5 s and a second only
// after 1 s, so one step gives one sprite. The result of parse is dereferenced unchecked, so a
// caller must pass a well-formed path.
SmokeSource outlet(const std::string& texture = "GLOBAL/TEXTURES/none.ace") {
  SmokeSource s;
  s.id = 1;
  s.size = 3;
  s.rate = 2;
  s.magnitude = 1;
  s.mass = 1;
  s.texture = *core::VirtualPath::parse(texture);
  return s;
}

class ParticleSprites : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so without a device each test ends
  // here with the reason printed.
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }

  // A content root with rgba64.ace, an independent script's texture, and a damaged one.
  std::shared_ptr<core::Vfs> content() {
    const std::string script = test_support::source_dir() + "/viewer/scenes/tests/tools/make_ace_fixtures.py";
    const auto textures = dir_.path() / "GLOBAL/TEXTURES";
    std::filesystem::create_directories(textures);
    EXPECT_EQ(
        test_support::run("python3 " + test_support::quote(script) + " " + test_support::quote(textures)), 0);
    // The stream is a temporary, closed at the end of the statement and so before the mount below.
    // The file is found by its path but holds no image, which sets it apart from a path that is
    // absent.
    std::ofstream(textures / "damaged.ace", std::ios::binary) << "SIMISA@@@@@@@@@@ not an image";
    auto vfs = std::make_shared<core::Vfs>();
    vfs->mount_folder(dir_.path(), core::MountOptions{});
    vfs->rebuild_index();
    return vfs;
  }

  // The picture of what `draw` records, black where nothing was drawn.
  std::vector<uint8_t> picture(
      const std::function<void(WGPURenderPassEncoder, const glm::mat4&, const glm::mat4&, float)>& draw) {
    std::string error;
    // The ASSERT leaves only the inner lambda. After a failed render the function still compares
    // the validation text and returns whatever target_ holds.
    const std::string validation = renderer::testing::validation_errors(test_gpu(), [&] {
      ASSERT_TRUE(target_.render(
          {0, 0, 0, 1},
          [&](WGPURenderPassEncoder pass) {
            draw(pass, renderer::testing::overlay_projection(), renderer::testing::overlay_view(),
                 float(kSize));
          },
          error))
          << error;
    });
    EXPECT_EQ(validation, "");
    // The pixels go out by value, so a picture stays intact when the next one is rendered into the
    // same target_.
    return target_.pixels();
  }
  // The same sprites through a plain renderer that spans each quad over ± its radius.
  std::vector<uint8_t> reference(const std::vector<renderer::LightSprite>& sprites,
                                 const core::Vfs* textures = nullptr) {
    renderer::LightSprites plain(test_gpu().device, kFormat);
    plain.set_fov_factor(1.0f);
    if (textures) {
      // The first texture loaded into a renderer gets number 1. The copied sprites carry the
      // number their own renderer gave them, so the two must agree for the pictures to match.
      EXPECT_EQ(ParticleEffects::load_texture(plain, *textures,
                                              *core::VirtualPath::parse("GLOBAL/TEXTURES/rgba64.ace")),
                1u);
    }
    plain.upload(sprites);
    return picture([&](WGPURenderPassEncoder pass, const glm::mat4& p, const glm::mat4& v, float h) {
      plain.draw(pass, p, v, h, renderer::sprite_mode_premultiplied);
    });
  }
  // Steps over four bytes a pixel and reads only red, which is enough because the sprites are
  // tinted white. A fully lit target of 64 x 64 gives 4096.
  static size_t lit(const std::vector<uint8_t>& pixels) {
    size_t n = 0;
    for (size_t at = 0; at < pixels.size(); at += 4) n += pixels[at] > 32;
    return n;
  }

  test_support::TempDir dir_{"particle-sprites"};
  OffscreenTarget target_{test_gpu(), kSize, kSize, kFormat, true};
};

TEST_F(ParticleSprites, APuffIsDrawnAtItsOwnRadius) {
  SmokeEffects smoke(test_gpu().device, kFormat, nullptr);
  ASSERT_TRUE(smoke.is_ready());
  smoke.update(0.6f, {outlet()}, kWhite);  // one regular puff, about 5 m across at 10 m
  ASSERT_EQ(smoke.sprites().sprites().size(), 1u);
  const auto drawn = picture([&](WGPURenderPassEncoder pass, const glm::mat4& p, const glm::mat4& v,
                                 float h) { smoke.draw(pass, p, v, h); });
  EXPECT_GT(lit(drawn), 100u);
  // Only the number of lit pixels is compared here, and a wrong radius would change it.
  EXPECT_EQ(lit(drawn), lit(reference(smoke.sprites().sprites())));

  // Its source gone, the puff finishes; with the emitter gone nothing is drawn.
  for (int frame = 0; frame < 200 && smoke.emitter_count() > 0; ++frame) smoke.update(0.1f, {}, kWhite);
  // The loop gives the puff at most 200 steps of 0.1 s, 20 s in all, so a puff that never ends
  // fails here instead of hanging the test.
  EXPECT_EQ(smoke.emitter_count(), 0u);
  EXPECT_EQ(lit(picture([&](WGPURenderPassEncoder pass, const glm::mat4& p, const glm::mat4& v, float h) {
              smoke.draw(pass, p, v, h);
            })),
            0u);
}

TEST_F(ParticleSprites, RainIsDrawnAtItsOwnRadius) {
  const auto vfs = content();
  ParticleEffects rain(test_gpu().device, kFormat, vfs);
  ASSERT_TRUE(rain.is_ready());
  formats::PrecipitationSettings block;
  block.snow = true;
  block.density = 4000;
  block.shader.texture = "rgba64.ace";
  // The texture is a bare file name, looked up in the folders of the last argument, so the folder
  // must be the one content() fills.
  rain.configure(block, {}, {*core::VirtualPath::parse("GLOBAL/TEXTURES")});
  rain.spawn(0.1f, {0, 0, -10}, {1, 0, 0}, 1.0f, kWhite);
  ASSERT_GT(rain.particle_count(), 0u);
  const auto drawn = picture([&](WGPURenderPassEncoder pass, const glm::mat4& p, const glm::mat4& v,
                                 float h) { rain.draw(pass, p, v, h); });
  EXPECT_GT(lit(drawn), 0u);
  // Every byte must match, so the texture and the blending count here as well as the radius.
  EXPECT_EQ(drawn, reference(rain.sprites().sprites(), vfs.get()));
}

TEST_F(ParticleSprites, SmokeTexturesAreLookedUpOncePerPathAndOnlyADamagedOneIsReported) {
  auto vfs = content();
  SmokeEffects smoke(test_gpu().device, kFormat, vfs);

  SmokeSource missing = outlet("GLOBAL/TEXTURES/absent.ace");
  SmokeSource damaged = outlet("GLOBAL/TEXTURES/damaged.ace");
  // The same file as `damaged`, spelled in another case.
  SmokeSource again = outlet("global/textures/DAMAGED.ace");
  SmokeSource good = outlet("GLOBAL/TEXTURES/rgba64.ace");
  damaged.id = 2;
  again.id = 3;
  good.id = 4;
  ::testing::internal::CaptureStdout();
  // Three steps of 0.3 s pass the first puff at 0.5 s, and they give a lookup repeated in each
  // frame the chance to print again.
  for (int frame = 0; frame < 3; ++frame) smoke.update(0.3f, {missing, damaged, again}, kWhite);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("absent"), std::string::npos) << out;
  const std::string line = "effect texture GLOBAL/TEXTURES/damaged.ace: ";
  // rfind with position 0 matches only at the very start, so nothing may be printed ahead of this
  // line.
  ASSERT_EQ(out.rfind(line, 0), 0u) << out;
  EXPECT_EQ(out.find(line, 1), std::string::npos) << out;
  // Every puff still shows, with the built-in glow.
  EXPECT_GT(smoke.puff_count(), 0u);
  for (const renderer::LightSprite& s : smoke.sprites().sprites()) EXPECT_EQ(s.texture, 0u);

  smoke.update(0.6f, {good}, kWhite);
  ASSERT_FALSE(smoke.sprites().sprites().empty());
  // Puffs of the earlier sources may still be alive, so the new one is taken from the back. Its
  // number is 1, so the failed lookups have used up none.
  EXPECT_EQ(smoke.sprites().sprites().back().texture, 1u);
}

TEST_F(ParticleSprites, TextureNamesThatClimbAboveTheContentRootAreRefused) {
  // Called for the files alone. The mount it returns was made before top.ace exists, so a new one
  // is made below.
  content();
  std::filesystem::copy_file(dir_.path() / "GLOBAL/TEXTURES/rgba64.ace", dir_.path() / "top.ace");
  auto vfs = std::make_shared<core::Vfs>();  // a mount sees the files there when it is made
  vfs->mount_folder(dir_.path(), core::MountOptions{});
  vfs->rebuild_index();
  const core::VirtualPath textures = *core::VirtualPath::parse("GLOBAL/TEXTURES");
  // GLOBAL/TEXTURES is two folders deep, so two steps up reach the root and a third leaves it. If
  // the extra step were simply dropped, both refused names would land on files that exist, so a
  // refusal here cannot be mistaken for a missing file.
  const struct {
    const char* name;
    bool loaded;
  } cases[] = {
      {"rgba64.ace", true},
      {"../../top.ace", true},  // at the root, still inside it
      {"../../../top.ace", false},
      {"../../../GLOBAL/TEXTURES/rgba64.ace", false},  // out and back: the climb is refused
  };
  for (const auto& c : cases) {
    ParticleEffects rain(test_gpu().device, kFormat, vfs);
    formats::PrecipitationSettings block;
    block.density = 10;
    block.shader.texture = c.name;
    rain.configure(block, {}, {textures});
    rain.spawn(0.1f, {0, 0, -10}, {1, 0, 0}, 1.0f, kWhite);
    // Refusal shows differently in the two effects: rain without its texture spawns nothing, while
    // smoke keeps its puff and falls back to texture 0, the glow.
    EXPECT_EQ(rain.particle_count() > 0, c.loaded) << "rain " << c.name;

    SmokeEffects smoke(test_gpu().device, kFormat, vfs);
    SmokeSource source = outlet();
    source.texture = *textures.join(c.name);
    smoke.update(0.6f, {source}, kWhite);
    ASSERT_FALSE(smoke.sprites().sprites().empty()) << c.name;
    EXPECT_EQ(smoke.sprites().sprites().back().texture != 0, c.loaded) << "smoke " << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
