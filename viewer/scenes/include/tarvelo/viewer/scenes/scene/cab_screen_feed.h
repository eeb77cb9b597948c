#pragma once
// The driven cab's screens handed to the renderer once a frame: their images loaded once per
// texture (and per premultiplied form), the screens without an image left out.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/viewer/scenes/scene/cab_screen.h"

namespace tarvelo::viewer {

// What the feed needs of the renderer's screens; CabScreens itself in the scene, a fake in tests.
class CabScreenSink {
 public:
  virtual ~CabScreenSink() = default;
  virtual std::uint32_t set_image(const formats::AceImage& image, bool premultiply) = 0;
  virtual void set_screens(std::vector<renderer::ScreenVertex> vertices,
                           std::vector<renderer::ScreenDraw> draws,
                           std::vector<renderer::ScreenSurface> surfaces) = 0;
  virtual void record(WGPUCommandEncoder encoder) = 0;
  virtual void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection, const glm::vec3& eye) = 0;
};

class RendererCabScreenSink final : public CabScreenSink {
 public:
  explicit RendererCabScreenSink(renderer::CabScreens& screens) : screens_(screens) {}
  std::uint32_t set_image(const formats::AceImage& image, bool premultiply) override;
  void set_screens(std::vector<renderer::ScreenVertex> vertices, std::vector<renderer::ScreenDraw> draws,
                   std::vector<renderer::ScreenSurface> surfaces) override;
  void record(WGPUCommandEncoder encoder) override;
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection, const glm::vec3& eye) override;

 private:
  renderer::CabScreens& screens_;
};

class CabScreenFeed {
 public:
  using Loader = std::function<formats::AceDecodeResult(const core::VirtualPath&)>;
  explicit CabScreenFeed(Loader loader) : loader_(std::move(loader)) {}

  // Forgets every image (attach and detach).
  void clear();
  // The image index of the screen's texture; a texture that fails prints its line once and
  // gives 0 from then on.
  std::uint32_t texture(CabScreenSink& sink, const CabScreen& screen, bool premultiplied);
  // Hands the frame's screens over and marks the frame prepared.
  void prepare(CabScreenSink& sink, const std::vector<CabScreen>& screens,
               const std::vector<CabScreenArea>& areas);
  // The frame's two slots: offscreen work before the main pass, the draw after the models.
  void record_offscreen(CabScreenSink& sink, WGPUCommandEncoder encoder,
                        const std::vector<CabScreen>& screens, const std::vector<CabScreenArea>& areas);
  void draw_after_models(CabScreenSink* sink, WGPURenderPassEncoder pass, const glm::mat4& view_projection,
                         const glm::vec3& eye, const std::vector<CabScreen>& screens,
                         const std::vector<CabScreenArea>& areas);
  bool prepared() const { return prepared_; }

 private:
  Loader loader_;
  std::unordered_map<std::string, std::uint32_t> images_;
  bool prepared_ = false;
};

}  // namespace tarvelo::viewer
