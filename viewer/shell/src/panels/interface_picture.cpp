// The interface's last frame drawn on the processor: triangles with their clip rectangles, the
// font atlas sampled at the nearest texel, blended over the background.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "tarvelo/viewer/shell/panels/text_fit.h"

namespace tarvelo::viewer {

namespace {

// Rows run from the top, three floats to a pixel. blend checks no bounds, so the caller keeps x
// and y inside the picture.
struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;  // 0..1

  void blend(int x, int y, const float colour[4]) {
    float* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    // White at alpha 0.25 over 0.12 gives 0.12 * 0.75 + 0.25 = 0.34.
    for (int c = 0; c < 3; ++c) p[c] = p[c] * (1.0f - colour[3]) + colour[c] * colour[3];
  }
};

// Borrows the pixels from ImGui's font atlas, so it must not outlive them.
struct Atlas {
  const unsigned char* pixels = nullptr;
  int width = 0, height = 0;

  float alpha_and(float u, float v, float rgb[3]) const {
    if (!pixels) return 1.0f;
    // A u of exactly 1.0 gives x equal to width; the clamp brings it back to the last column.
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(width)), 0, width - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(height)), 0, height - 1);
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    for (int c = 0; c < 3; ++c) rgb[c] = p[c] / 255.0f;
    return p[3] / 255.0f;
  }
};

// The lowest byte goes to out[0]: red, green, blue, alpha in ImGui's default packing.
void unpack(ImU32 colour, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = static_cast<float>((colour >> (8 * c)) & 0xFF) / 255.0f;
}

// Fills the pixels whose centres lie inside the triangle, with vertex colours and texture
// coordinates mixed by barycentric weights.
void triangle(Picture& picture, const Atlas& atlas, const ImDrawVert* v[3], const ImVec4& clip) {
  // Twice the signed area. Dividing by it makes the weights of an inner point positive for either
  // winding and their sum 1; a triangle without area is dropped before that division.
  const float area = (v[1]->pos.x - v[0]->pos.x) * (v[2]->pos.y - v[0]->pos.y) -
                     (v[2]->pos.x - v[0]->pos.x) * (v[1]->pos.y - v[0]->pos.y);
  if (std::fabs(area) < 1e-6f) return;
  // The bounding box is cut to the clip rectangle and to the picture, which keeps blend within its
  // array. If nothing is left, the loops below do not run.
  const float left = std::max({clip.x, 0.0f, std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x})});
  const float top = std::max({clip.y, 0.0f, std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y})});
  const float right =
      std::min({clip.z, float(picture.width), std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x})});
  const float bottom =
      std::min({clip.w, float(picture.height), std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y})});
  float colours[3][4];
  for (int k = 0; k < 3; ++k) unpack(v[k]->col, colours[k]);
  // The box is rounded outwards to whole pixels: a right edge at 10.4 still visits pixel 10, and
  // the weights then decide.
  for (int y = static_cast<int>(std::floor(top)); y < static_cast<int>(std::ceil(bottom)); ++y)
    for (int x = static_cast<int>(std::floor(left)); x < static_cast<int>(std::ceil(right)); ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      float w[3];
      for (int k = 0; k < 3; ++k) {
        // Weight k is measured against the edge opposite vertex k, so it is 1 at that vertex and 0
        // on the edge.
        const ImDrawVert* a = v[(k + 1) % 3];
        const ImDrawVert* b = v[(k + 2) % 3];
        w[k] = ((b->pos.x - a->pos.x) * (py - a->pos.y) - (px - a->pos.x) * (b->pos.y - a->pos.y)) / area;
      }
      if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) continue;
      float colour[4] = {0, 0, 0, 0};
      float u = 0, t = 0;
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 4; ++c) colour[c] += w[k] * colours[k][c];
        u += w[k] * v[k]->uv.x;
        t += w[k] * v[k]->uv.y;
      }
      float texel[3];
      colour[3] *= atlas.alpha_and(u, t, texel);
      for (int c = 0; c < 3; ++c) colour[c] *= texel[c];
      picture.blend(x, y, colour);
    }
}

}  // namespace

// Needs a frame finished by ImGui::Render and not yet followed by NewFrame, which makes the draw
// data invalid again.
bool write_interface_picture(const std::filesystem::path& file, std::string& error) {
  const ImDrawData* data = ImGui::GetCurrentContext() ? ImGui::GetDrawData() : nullptr;
  if (!data || !data->Valid) {
    error = "no rendered frame";
    return false;
  }
  Picture picture;
  picture.width = static_cast<int>(data->DisplaySize.x);
  picture.height = static_cast<int>(data->DisplaySize.y);
  // A dark grey stands in wherever the interface draws nothing.
  picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0.12f);
  Atlas atlas;
  unsigned char* pixels = nullptr;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlas.width, &atlas.height);
  atlas.pixels = pixels;
  for (const ImDrawList* list : data->CmdLists)
    for (const ImDrawCmd& command : list->CmdBuffer) {
      // A callback command carries a function to call instead of triangles.
      if (command.UserCallback) continue;
      for (unsigned k = 0; k + 2 < command.ElemCount; k += 3) {
        // An index counts from the command's VtxOffset, not from the start of the list's vertices.
        const ImDrawVert* v[3];
        for (unsigned j = 0; j < 3; ++j)
          v[j] = &list->VtxBuffer[static_cast<int>(
              command.VtxOffset + list->IdxBuffer[static_cast<int>(command.IdxOffset + k + j)])];
        triangle(picture, atlas, v, command.ClipRect);
      }
    }
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be made shows up as a failed
  // open.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
  // The background value 0.12 is written as byte 31, from 30.6 rounded.
  for (float value : picture.rgb)
    out.put(static_cast<char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)));
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace tarvelo::viewer
