/*
 * Feeds the cab's screens to a sink: textures are loaded once and cached, the vertices of all
 * screens are joined into one list with a draw for each, and the screen areas become surfaces.
 * RendererCabScreenSink passes these calls on to the renderer. In a frame record_offscreen comes
 * first and draw_after_models second; prepared_ tells the second whether the first has already
 * handed over the data.
 */
#include "tarvelo/viewer/scenes/scene/cab_screen_feed.h"

#include <cstdio>

#include <glm/geometric.hpp>

namespace tarvelo::viewer {

std::uint32_t RendererCabScreenSink::set_image(const formats::AceImage& image, bool premultiply) {
  renderer::Rgba8Image rgba;
  rgba.width = image.width;
  rgba.height = image.height;
  // Only pointers into the decoded image are set here, so the image has to live until set_image
  // returns.
  rgba.pixels = &image.pixels;
  rgba.levels = &image.mips;
  return screens_.set_image(rgba, premultiply);
}

void RendererCabScreenSink::set_screens(std::vector<renderer::ScreenVertex> vertices,
                                        std::vector<renderer::ScreenDraw> draws,
                                        std::vector<renderer::ScreenSurface> surfaces) {
  screens_.set_screens(std::move(vertices), std::move(draws), std::move(surfaces));
}

void RendererCabScreenSink::record(WGPUCommandEncoder encoder) { screens_.record(encoder); }

void RendererCabScreenSink::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
                                 const glm::vec3& eye) {
  screens_.draw(pass, view_projection, eye);
}

void CabScreenFeed::clear() {
  // The cached indices were handed out by a sink and mean nothing to another one, so this must be
  // called when the sink is replaced.
  images_.clear();
  prepared_ = false;
}

std::uint32_t CabScreenFeed::texture(CabScreenSink& sink, const CabScreen& screen, bool premultiplied) {
  // One texture may be needed both plain and premultiplied, so each form has its own entry: key
  // "a" becomes "a|p" for the second.
  const std::string key = screen.texture.key + (premultiplied ? "|p" : "");
  if (const auto it = images_.find(key); it != images_.end()) return it->second;
  // Index 0 means no texture; prepare leaves out the screens that get it.
  std::uint32_t index = 0;
  const formats::AceDecodeResult result = loader_ ? loader_(screen.texture) : formats::AceDecodeResult{};
  if (result.image) {
    index = sink.set_image(*result.image, premultiplied);
  } else {
    std::printf("cab screen texture %s: %s\n", screen.texture.text.c_str(), result.error.c_str());
  }
  // A failure is cached as 0 too, so a broken texture is neither loaded nor reported again until
  // clear.
  images_.emplace(key, index);
  return index;
}

void CabScreenFeed::prepare(CabScreenSink& sink, const std::vector<CabScreen>& screens,
                            const std::vector<CabScreenArea>& areas) {
  prepared_ = true;
  const bool premultiply = renderer::screen_supersampling();
  std::vector<renderer::ScreenVertex> vertices;
  std::vector<renderer::ScreenDraw> draws;
  for (const CabScreen& screen : screens) {
    const std::uint32_t index = texture(sink, screen, premultiply && screen.blended);
    if (index == 0 || screen.vertices.empty()) continue;
    // The start is taken before the vertices are appended: for screens of 6 and 4 vertices the
    // draws start at 0 and 6.
    draws.push_back({index, std::uint8_t(screen.blended ? 1 : 0), std::uint32_t(vertices.size()),
                     std::uint32_t(screen.vertices.size()), screen.area});
    vertices.insert(vertices.end(), screen.vertices.begin(), screen.vertices.end());
  }
  std::vector<renderer::ScreenSurface> surfaces;
  surfaces.reserve(areas.size());
  for (const CabScreenArea& area : areas)
    surfaces.push_back({area[0], area[1], area[2],
                        glm::vec2(glm::distance(area[1], area[0]), glm::distance(area[2], area[1]))});
  sink.set_screens(std::move(vertices), std::move(draws), std::move(surfaces));
}

void CabScreenFeed::record_offscreen(CabScreenSink& sink, WGPUCommandEncoder encoder,
                                     const std::vector<CabScreen>& screens,
                                     const std::vector<CabScreenArea>& areas) {
  if (screens.empty()) return;
  prepare(sink, screens, areas);
  // Without supersampling the screens are drawn straight into the main pass.
  if (renderer::screen_supersampling()) sink.record(encoder);
}

void CabScreenFeed::draw_after_models(CabScreenSink* sink, WGPURenderPassEncoder pass,
                                      const glm::mat4& view_projection, const glm::vec3& eye,
                                      const std::vector<CabScreen>& screens,
                                      const std::vector<CabScreenArea>& areas) {
  if (sink && !screens.empty()) {
    if (!prepared_) prepare(*sink, screens, areas);
    sink->draw(pass, view_projection, eye);
  }
  // Reset even when nothing was drawn, so that the next frame prepares its screens anew.
  prepared_ = false;
}

}  // namespace tarvelo::viewer
