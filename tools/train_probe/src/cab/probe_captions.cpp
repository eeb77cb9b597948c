/*
 * Sets up what the cab captions depend on and prints the labels the view collects. seat and hover
 * put the engineer's mode and the pointed-at control into the view, where they stay for later
 * requests; captions then places the eye and view direction and lists the cab's labels. labels is
 * independent of these and asks for the cars' labels around a point.
 */
#include "cab/probe_captions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"
#include "tarvelo/viewer/train/cabs/cab_captions.h"

namespace tarvelo::tools::train_probe {
namespace {

// Infinities and NaN are refused too, so no such value reaches the transforms and normalisation
// below.
std::optional<float> number(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<glm::vec3> vec3_at(const Fields& f, std::size_t i) {
  const auto x = number(f[i]), y = number(f[i + 1]), z = number(f[i + 2]);
  if (!x || !y || !z) return std::nullopt;
  return glm::vec3(*x, *y, *z);
}

// 0xAARRGGBB of a label's packed colour.
std::string argb(std::uint32_t packed) {
  // The packed colour has red in its lowest byte, so red and blue change places: 0x44332211 prints
  // as 0x44112233.
  const std::uint32_t r = packed & 0xFF, g = (packed >> 8) & 0xFF, b = (packed >> 16) & 0xFF,
                      a = packed >> 24;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", a << 24 | r << 16 | g << 8 | b);
  return text;
}

}  // namespace

std::string seat(ProbeContext& c, const Fields& f) {
  const auto mode = f.size() == 2 ? read_u32(f[1]) : std::nullopt;
  // The number is cast straight to the engineer's mode type, so the range is checked here.
  if (!mode || *mode > 4) return "error usage: seat MODE";
  c.view.engineer.state_for_tests().mode = static_cast<decltype(c.view.engineer.state().mode)>(*mode);
  return "ok";
}

std::string hover(ProbeContext& c, const Fields& f) {
  viewer::TrainModel& view = c.view;
  if (f.size() == 2 && f[1] == "none") {
    // A default pick stands for no control under the cursor.
    view.cab_pointer.hover_for_tests(viewer::CabPick{});
    return "ok";
  }
  const auto index = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!index || (f[1] != "switch" && f[1] != "display"))
    return "error usage: hover switch|display I | hover none";
  // The last member marks the pick as found; the distance is simply 0, as no ray was cast.
  view.cab_pointer.hover_for_tests(viewer::CabPick{f[1] == "switch", *index, 0.0f, true});
  return "ok";
}

std::string captions(ProbeContext& c, const Fields& f) {
  const bool all = f.size() == 8 && f[1] == "1";
  const auto eye = f.size() == 8 ? vec3_at(f, 2) : std::nullopt;
  const auto forward = f.size() == 8 ? vec3_at(f, 5) : std::nullopt;
  if ((!all && (f.size() != 8 || f[1] != "0")) || !eye || !forward || !(glm::length(*forward) > 0))
    return "error usage: captions ALL EX EY EZ FX FY FZ";
  viewer::TrainModel& view = c.view;
  // Given in the cab's frame; without one the eye stays where it is and nothing is captioned.
  const glm::mat4 transform = view.viewed_cab_transform().value_or(glm::mat4(1.0f));
  // The eye is a point (w = 1) and is moved with the cab; the direction below has w = 0, so it is
  // turned but not shifted.
  const glm::vec3 eye_at(transform * glm::vec4(*eye, 1.0f));
  const glm::vec3 looking(transform * glm::vec4(*forward, 0.0f));
  // The direction must be in the frame before the captions are collected; it stays there
  // afterwards, while the frame's viewpoint is passed back unchanged.
  view.frame.look(glm::normalize(looking), view.frame.viewpoint());
  std::vector<viewer::WorldLabel> labels;
  view.collect_cab_captions(labels, eye_at, all);
  std::string out = "captions " + std::to_string(labels.size());
  for (const viewer::WorldLabel& label : labels) {
    // The key holds a tag in its upper 32 bits, which tells switch from display, and the control's
    // index in the lower 32.
    const bool is_switch = label.key >> 32 == viewer::kSwitchCaptionTag;
    const std::uint64_t index = label.key & 0xFFFFFFFFu;
    out += std::string("\ncaption ") + (is_switch ? "switch " : "display ") + std::to_string(index) + " " +
           argb(label.colour) + " " + std::to_string(label.key) + " " + label.text;
  }
  return out;
}

// The eye is used as given, without the cab transform that captions applies.
std::string labels(ProbeContext& c, const Fields& f) {
  const auto eye = f.size() == 5 ? vec3_at(f, 1) : std::nullopt;
  const auto range = f.size() == 5 ? number(f[4]) : std::nullopt;
  if (!eye || !range) return "error usage: labels EX EY EZ RANGE";
  std::vector<viewer::WorldLabel> labels;
  c.view.collect_car_labels(labels, *eye, *range);
  std::string out = "labels " + std::to_string(labels.size());
  for (const viewer::WorldLabel& label : labels)
    out += "\nlabel " + fixed3(label.position.x) + " " + fixed3(label.position.y) + " " +
           fixed3(label.position.z) + " " + argb(label.colour) + " " + (label.occlusion_tested ? "1" : "0") +
           " " + label.text;
  return out;
}

}  // namespace tarvelo::tools::train_probe
