#pragma once
// The trains' drawing of a frame: every car handed to the sink, the viewed cab among them, and
// what the drawing leaves of that cab for the rest of the frame (its screens and their corners in
// the world, its matrix and the shadow focus around it), empty unless the cab was drawn.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/scenes/interfaces/train_draw_view.h"
#include "tarvelo/viewer/scenes/scene/cab_screen.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/drawing/drawn_cab.h"
#include "tarvelo/viewer/train/drawing/train_draw_sink.h"

namespace tarvelo::dllhost {
struct UnitOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::viewer {

class CabView;
class TrainModel;

class TrainDrawing {
 public:
  void submit(TrainModel& trains, TrainDrawSink& sink, const TrainDrawView& view);

  const std::vector<CabScreen>& screens() const { return screens_; }
  const std::vector<CabScreenArea>& screen_areas() const { return screen_areas_; }
  const std::optional<glm::mat4>& cab_matrix() const { return cab_matrix_; }
  const std::optional<CabShadowFocus>& shadow_focus() const { return shadow_focus_; }
  // The readings of the driven car's cab worked by the keyboard, whose cab has a speedometer or
  // the keyboard's handles: every display at its initial state, the speedometers at the train's
  // speed, the handles where the keys put them; null otherwise, and while DLLs or a plug-in drive.
  // They stay until the next call.
  const CabReadings* keyboard_cab_record(const TrainModel& trains, const CabView& cab, std::uint64_t car,
                                         std::int32_t signal_state);
  // The driven car's DLL cab values of the step now done (none without a DLL record), which its
  // cab's part poses blend from until the next step.
  void keep_dll_values(std::int64_t car, const dllhost::UnitOutput* dll);
  // What the drawn cab's speedometer showed last (km/h); nothing before it showed.
  const std::optional<float>& speedometer_kmh() const { return speedometer_kmh_; }
  // The seam by which tests take a cab as drawn at `matrix` until the next frame's drawing.
  void place_cab_for_tests(const glm::mat4& matrix) { cab_matrix_ = matrix; }
  // The seam by which tests give the cab screens to see them emptied; the view never calls it.
  void add_screens_for_tests(std::size_t count) {
    screens_.resize(screens_.size() + count);
    screen_areas_.resize(screen_areas_.size() + count);
  }

 private:
  // The viewed cab of car `car` of the first Unit at its placement; false when the car's body is
  // not drawn with it (submit_cab.cpp).
  bool submit_viewed_cab(TrainModel& trains, TrainDrawSink& sink, const TrainDrawView& view, CabView& cab,
                         const renderer::RenderModel& cab_model, std::size_t car,
                         const renderer::RenderModel* body, const glm::mat4& placement);
  void submit_door_view_cabs(TrainModel& trains, TrainDrawSink& sink, std::size_t car,
                             const glm::mat4& placement);

  std::vector<renderer::PartOverride> parts_;  // one list for every car of the frame
  std::vector<CabScreen> screens_;
  std::vector<CabScreenArea> screen_areas_;
  std::optional<glm::mat4> cab_matrix_;
  std::optional<CabShadowFocus> shadow_focus_;
  SeatedAnchor seated_anchor_;
  std::map<std::string, std::shared_ptr<renderer::GpuTexture>> screen_textures_;  // by path key
  CabReadings keyboard_cab_;
  std::optional<float> speedometer_kmh_;
  std::vector<float> dll_switch_values_;   // by link id
  std::vector<float> dll_display_values_;  // by display id
  std::int64_t dll_values_car_ = -1;
};

}  // namespace tarvelo::viewer
