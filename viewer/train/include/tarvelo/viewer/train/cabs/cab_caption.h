#pragma once
// The caption of one item of a 3D cab, shown by the item while it is under the cursor, or with
// every caption shown while it is near the eye and in front of it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct CabCaption {
  // What one frame's captions are made against.
  struct Context {
    bool show_all = false;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> under_cursor;  // kind and index
    glm::mat4 cab_matrix{1.0f};                                          // the cab's frame into the world
    glm::vec3 eye{0.0f};
    glm::vec3 eye_forward{0.0f, 0.0f, -1.0f};
    std::vector<CabCaption>* captions = nullptr;
  };

  glm::vec3 point{0.0f};  // in the world
  std::string text;
  float facing = 1;       // the cosine between the eye's forward and the way to the item
  std::uint8_t kind = 0;  // 1 a switch of the interior, 0 a display
  std::uint64_t index = 0;

  // Appends the item's caption when it is to be shown; `text` is taken (left empty) either way.
  static void make(Context& context, const std::optional<glm::vec3>& position, std::string& text,
                   std::uint8_t kind, std::uint64_t index);
};

}  // namespace tarvelo::viewer
