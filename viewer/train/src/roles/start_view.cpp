// Where the player starts once the driven train stands on the track: in its cab, beside its
// driven car, at the start place or above the train; and the line that says so.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/frame/view_helpers.h"

namespace tarvelo::viewer {
namespace {

// The horizontal direction from `from` to `to`; `fallback` when they are 0.001 m apart or less.
glm::vec3 horizontal(const glm::vec3& from, const glm::vec3& to, const glm::vec3& fallback) {
  const glm::vec3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = glm::length(d);
  return length > 0.001f ? d / length : fallback;
}

}  // namespace

void TrainModel::apply_start_view(ViewerCamera& camera) {
  const std::uint8_t mode = player_start.take_spawn();
  if (units.empty() || player_unit().current_positions.empty()) return;
  const Unit& first = player_unit();
  const std::size_t count = first.current_positions.size();
  const std::size_t i = cabs.driven_car() >= 0 && static_cast<std::size_t>(cabs.driven_car()) <
                                                      std::min(count, first.cars.size())
                            ? static_cast<std::size_t>(cabs.driven_car())
                            : 0;
  const glm::vec3 front = to_local(first.current_positions[i][0].position());
  const glm::vec3 rear = to_local(first.current_positions[i][1].position());
  const glm::vec3 t = horizontal(rear, front, {0.0f, 0.0f, 1.0f});
  const glm::vec3 q = glm::normalize(glm::vec3(-t.z, 0.0f, t.x));
  following.set_camera_follows(false);

  const bool has_place = mode == 4 && player_start.place();
  // Only a 3D cab can be sat in; an engine with none (a 2D cab alone is drawn by nothing) is
  // stood beside, and the player is told so.
  const bool no_cab = mode == 1 && !cabs.driven();
  if (no_cab) {
    // Beside the path's name, which is shown as the train is placed.
    const std::string said = tr("The engine has no 3D cab: you stand beside it.");
    windows.show_message(windows.message().empty() ? said : windows.message() + "\n" + said);
  }
  if (mode == 1 && cabs.driven()) {
    drop_second_cab(true);
  } else if (has_place || mode == 1 || mode == 2) {
    glm::vec3 p;
    if (has_place) {
      p = to_local(*player_start.place());
      if (const std::optional<float> height = ground.terrain_height(*this, p)) p.y = *height;
      look_along(camera, horizontal(p, front, t));
    } else {
      const float width =
          i < first.cars.size() && first.cars[i].definition ? first.cars[i].definition->width : 0.0f;
      p = front + q * ((width > 0.0f ? width * 0.5f : 1.6f) + 2.0f);
      if (const std::optional<float> height = ground.terrain_height(*this, p)) p.y = *height;
      // Towards the driven car's front end, where its cab door is.
      look_along(camera, horizontal(p, front - 3.0f * t, t));
    }
    camera.flying = true;
    glm::vec3 eye = p + glm::vec3(0.0f, 1.7f, 0.0f);
    if (cabs.driven()) {
      drop_second_cab(false);
      engineer.place_outside(p);
      eye = p + glm::vec3(0.0f, engineer.state().eye_height, 0.0f);
    }
    camera.fly_position = eye;
    camera.target = eye + camera.forward() * camera.distance;
    if (cabs.driven()) {
      // On foot by the start's own choice (a scenario's): where the train is and how to board.
      const std::string said =
          has_place ? trf("You start on foot, your train %.0f m away: walk to a cab door (arrows) and press "
                          "Enter to get in.",
                          double(glm::length(front - p)))
                    : std::string(tr("You start on foot beside your train: walk to a cab door (arrows) and "
                                     "press Enter to get in."));
      windows.show_message(windows.message().empty() ? said : windows.message() + "\n" + said);
    }
  } else if (mode == 3) {
    const glm::vec3 f = to_local(first.current_positions[0][0].position());
    const glm::vec3 eye = f - 35.0f * t + 12.0f * q + glm::vec3(0.0f, 22.0f, 0.0f);
    look_along(camera, (f - 12.0f * t) - eye);
    camera.flying = true;
    camera.fly_position = eye;
    camera.target = eye + camera.forward() * camera.distance;
  } else {
    return;  // no start place for mode 4, or no mode at all
  }
  start_text(camera, no_cab ? 2 : mode);
}

void TrainModel::start_text(const ViewerCamera& camera, std::uint8_t mode) const {
  std::ostringstream line;
  if (engineer.in_cab()) {
    const bool seated = engineer.state().mode == kEngineerSeated;
    line << "start: cab, engineer " << (seated ? "seated in" : "on foot by") << " chair "
         << (seated ? 0 : engineer.state().chair) << " of car " << cabs.viewed_car() + 1;
  } else {
    const char* word = mode == 1 ? "cab" : mode == 2 ? "car" : mode == 4 ? "position" : "above";
    glm::vec3 head(0.0f);
    if (!units.empty() && !player_unit().current_positions.empty())
      head = to_local(player_unit().current_positions[0][0].position());
    const glm::vec3 eye = camera.eye();
    line << "start: " << word << ", engineer " << engineer_mode_word(engineer.state().mode) << ", eye "
         << glm::length(eye - head) << " m from the train's head, " << eye.y - head.y << " m above it";
  }
  std::cout << line.str() << '\n' << std::flush;
}

}  // namespace tarvelo::viewer
