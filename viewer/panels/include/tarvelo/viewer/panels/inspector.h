#pragma once
// The inspector: a tree of the loaded world objects and the trains' cars, the chosen object's
// properties and materials, its yellow outline in the world, a camera move to it, and a mod that
// keeps its material edits across runs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_override.h"
#include "tarvelo/renderer/overlays/line_renderers.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {
class ModelLibrary;
class RenderModel;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

class TrainView;

struct RayBoxHit {
  bool hit = false;
  float distance = 0;
  bool inside = false;  // the ray starts inside the box
};

// The ray in route-scene coordinates against the model's box placed by the matrix.
RayBoxHit ray_box_hit(const glm::vec3& origin, const glm::vec3& direction, const glm::mat4& model,
                      const std::array<float, 10>& bounds);

// "object", "track", ... for kinds 0 to 10, translated; "?" for any other.
const char* world_object_kind_label(std::uint32_t kind);
// "FullBright" and the translated names of the known light materials; the number otherwise.
std::string light_material_label(std::int32_t light);
// Without leading and trailing blanks, tabs, line feeds, vertical tabs, form feeds and returns.
std::string trim_copy(std::string_view text);

class Inspector {
 public:
  struct Selection {
    std::uint8_t kind = 0;  // 0 nothing, 1 world object, 2 train car
    std::int32_t tile_x = 0;
    std::int32_t tile_z = 0;
    std::uint32_t uid = 0;
    std::uint64_t train = 0;
    std::uint64_t car = 0;
  };

  struct GoTo {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    bool pending = false;
  };

  // What the route scene hands in for one call; any part may be absent.
  struct Context {
    const std::vector<renderer::LoadedObject>* world_objects = nullptr;
    renderer::ModelLibrary* models = nullptr;
    const core::Vfs* content = nullptr;
    TrainView* trains = nullptr;
    std::filesystem::path content_root;
  };

  struct Chosen {
    core::VirtualPath shape;
    glm::mat4 model{1.0f};
    std::string name;
    const renderer::LoadedObject* world_object = nullptr;
  };

  struct MaterialRow {
    std::size_t first = 0;  // the row's first primitive record
    std::int32_t light = 0;
    std::vector<std::uint32_t> indices;
  };

  Inspector();

  void draw(const Context& context);
  void outline_pick(const Context& context, std::vector<renderer::WorldLine>& lines) const;
  void choose_at(const glm::vec3& origin, const glm::vec3& direction, const Context& context);
  std::string describe_pick(const Context& context) const;
  std::optional<Chosen> chosen_object(const Context& context) const;
  void go_to(const Context& context);

  // The materials section of the properties window, and what its controls do.
  void draw_materials(const Context& context, const core::VirtualPath& shape);
  const std::vector<formats::ShapeOverride::Entry>& load_edits(const Context& context,
                                                               const core::VirtualPath& shape);
  void apply_edits(const Context& context, const core::VirtualPath& shape);
  void undo(const Context& context, const core::VirtualPath& shape);
  void save_mod(const Context& context, const core::VirtualPath& shape);
  // The rows of the loaded model with the edits applied; empty when it is not loaded.
  std::vector<MaterialRow> material_rows(const Context& context, const core::VirtualPath& shape);
  // The row's "Lit as ordinary" box changed to `lit`: edits every index of the row.
  void set_row_lit(const Context& context, const core::VirtualPath& shape, const MaterialRow& row, bool lit);
  // Whether the row has the box at all, and whether it is ticked.
  static bool row_editable(const renderer::RenderModel& model, const MaterialRow& row);

  bool open = false;
  bool choose_with_click = true;
  std::array<char, 96> filter{};
  std::array<char, 64> mod_name{};
  Selection selection;
  bool scroll_to_selection = false;
  GoTo camera_request;
  std::string edits_shape;
  std::vector<formats::ShapeOverride::Entry> edits;
  bool not_saved = false;
  std::string message;

 private:
  void draw_tree(const Context& context);
  void draw_properties(const Context& context);
  const renderer::RenderModel* loaded_model(const Context& context, const core::VirtualPath& shape) const;
};

}  // namespace tarvelo::viewer
