#pragma once
// One request of the probe: its word and the function that answers it, with what every answer
// may reach. The probe's single request table lists them all (session/train_probe.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {
class TrainModel;
struct LegacyDlls;
struct SceneInput;
struct ViewerCamera;
}  // namespace tarvelo::viewer

namespace tarvelo::tools::train_probe {

using Fields = std::vector<std::string_view>;

struct CabProbe;

// The probe's locomotive-DLL set and the train it started on.
struct DllSet {
  std::unique_ptr<viewer::LegacyDlls> set;
  std::uint64_t train = 0;
  ~DllSet();
};

struct ProbeContext {
  viewer::TrainModel& view;
  renderer::ModelLibrary& models;
  viewer::ViewerCamera& camera;
  viewer::SceneInput& keys;               // for the next update
  std::string_view line;                  // the whole request, for names that hold blanks
  DllSet& dll;                            // the probe's own locomotive-DLL set
  CabProbe& cab;                          // the cab view made last and the hand-made cab record
  viewer::ViewerCamera& car_view_camera;  // F3's camera: yaw 0, pitch 0, 10 m from the origin at first
};

using ProbeHandler = std::string (*)(ProbeContext&, const Fields&);

struct ProbeRequest {
  std::string_view word;
  ProbeHandler answer;
};

// "ok", or "error " and the text.
inline std::string done(const std::string& error) {
  return error.empty() ? std::string("ok") : "error " + error;
}

}  // namespace tarvelo::tools::train_probe
