#pragma once
// One shape file on its own: orbited, lit by the fixed light, its first animation stepped with
// the Up and Down keys.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

// The scene, or null and "Shape load failed: " with the reason.
std::pair<std::unique_ptr<ViewerScene>, std::string> make_shape_scene(SceneSetup setup,
                                                                      const core::VirtualPath& shape_path);

// The panel's lines: the shape's path as it is, the camera's place and, when the first animation
// has frames, the frame shown of how many.
std::vector<std::string> shape_panel_lines(const std::string& path, const glm::vec3& eye, float frame,
                                           std::uint32_t frames);

// Centres the orbit on the box of the vertices, at 1.6 times its largest extent (at least 1 m);
// nothing without vertices.
void orbit_shape(const formats::ShapeModel& shape, ViewerCamera& camera);

// The frames a held Up or Down key moves the animation in one step: max(rate, 1) x 0.1 a second,
// the result clamped to 0..frames.
float step_animation_frame(float frame, std::uint32_t frames, std::uint32_t rate, bool up, bool down,
                           float dt);

}  // namespace tarvelo::viewer
