// The captions of the cab the player is in, while Alt is held or a control is under the cursor.
#include "tarvelo/viewer/train/cabs/cab_captions.h"

#include <optional>

#include "core/train_model.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

// Builds the labels shown over a cab's switches and displays. TrainModel::collect_cab_captions
// gathers the viewed cab, its transform, the eye and any DLL readings, and cab_caption_labels then
// offers the controls to CabCaption::make, which puts those to be shown in a local list. At most
// one of them is chosen as highlighted, and the list is turned into WorldLabels appended to the
// output. A highlighted switch also gets its state as text when DLL readings are at hand.
constexpr float kHighlightFacing = 0.985f;  // looked at nearly straight on

// Cuts spaces only; a text of nothing but spaces becomes empty, and CabCaption::make drops empty
// texts.
std::string without_trailing_spaces(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The hint "Horn" with the keys A and B gives "Horn  [A B]"; without keys the bracket is left out.
std::string switch_caption(const formats::InteriorDetails::Switch& item) {
  std::string text = without_trailing_spaces(item.hint.empty() ? item.name : item.hint);
  if (text.empty() || item.assign_keys.empty()) return text;
  text += "  [";
  for (std::size_t k = 0; k < item.assign_keys.size(); ++k) text += (k ? " " : "") + item.assign_keys[k];
  return text + "]";
}

std::optional<glm::vec3> known(const CabView::Point& point) {
  return point.valid ? std::optional(point.point) : std::nullopt;
}

}  // namespace

// Takes the bytes from alpha-first order to the argument order of pack_colour: 0x80FF4020 is
// passed as 255, 64, 32, 128.
std::uint32_t world_label_colour(std::uint32_t argb) {
  return pack_colour(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                     static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24));
}

std::string switch_state_text(const formats::InteriorDetails::Switch& item, std::int32_t state) {
  std::int64_t v = state;  // wide, so that the key's step below cannot overflow
  // On a switch with the key flag, state 0 is kept for the missing key, so the hints are counted
  // from state 1: state 1 reads state_hints[0].
  if (item.flags & formats::esd_flag_key) {
    if (v == 0) return std::string("  — ") + tr("the key is out");
    v -= 1;
  }
  // A negative state names no hint.
  if (v >= 0 && static_cast<std::uint64_t>(v) < item.state_hints.size() &&
      !item.state_hints[static_cast<std::size_t>(v)].empty())
    return "  — " + item.state_hints[static_cast<std::size_t>(v)];
  // Reached when the state has no hint: state 2 of a switch without the key flag and with
  // state_count 4 gives "2/3". A count of zero or less gives 0 as the highest.
  const std::int64_t highest = item.state_count > 0 ? std::int64_t{item.state_count} - 1 : 0;
  return "  " + std::to_string(v) + "/" + std::to_string(highest);
}

void cab_caption_labels(CabCaption::Context& context, const CabView& cab, const CabReadings* dll,
                        std::vector<WorldLabel>& out) {
  const formats::InteriorDetails& interior = cab.interior;
  std::vector<CabCaption> kept;
  // CabCaption::make appends through this pointer. It is cleared after the loops because the list
  // is local, while the context belongs to the caller.
  context.captions = &kept;
  for (std::size_t i = 0; i < interior.switches.size(); ++i) {
    std::string text = switch_caption(interior.switches[i]);
    CabCaption::make(context, known(cab.switch_position(i)), text, kCaptionSwitch, i);
  }
  for (std::size_t i = 0; i < interior.displays.size(); ++i) {
    std::string text = without_trailing_spaces(interior.displays[i].hint);
    CabCaption::make(context, known(cab.display_position(i)), text, kCaptionDisplay, i);
  }
  context.captions = nullptr;

  std::optional<std::size_t> highlighted;
  // With a control under the cursor no other can be highlighted, and none is if its caption was
  // not kept. Otherwise the kept caption with the greatest facing above the threshold wins, the
  // first one on a tie; 0.985 is the cosine of about 10 degrees.
  if (context.under_cursor) {
    for (std::size_t k = 0; k < kept.size() && !highlighted; ++k)
      if (kept[k].kind == context.under_cursor->first && kept[k].index == context.under_cursor->second)
        highlighted = k;
  } else {
    float best = kHighlightFacing;
    for (std::size_t k = 0; k < kept.size(); ++k)
      if (kept[k].facing > best) {
        best = kept[k].facing;
        highlighted = k;
      }
  }

  for (std::size_t k = 0; k < kept.size(); ++k) {
    CabCaption& caption = kept[k];
    const bool is_switch = caption.kind == kCaptionSwitch;
    WorldLabel& label = out.emplace_back();
    label.position = caption.point;
    label.text = std::move(caption.text);
    label.occlusion_tested = false;
    // The tag sits above the low 32 bits, so a switch and a display with the same index are told
    // apart by their tags.
    label.key = ((is_switch ? kSwitchCaptionTag : kDisplayCaptionTag) << 32) ^ caption.index;
    // An empty highlighted compares unequal to every k, so without a highlight each label keeps
    // the colour of its kind.
    label.colour = world_label_colour(highlighted == k ? kHighlightCaptionColour
                                      : is_switch      ? kSwitchCaptionColour
                                                       : kDisplayCaptionColour);
    if (highlighted != k || !is_switch || !dll) continue;
    // The DLL's controls are addressed by the switch's id, not by its place in the list; an id
    // that is negative or past the end gets no state text.
    const formats::InteriorDetails::Switch& item = interior.switches[caption.index];
    if (item.id >= 0 && static_cast<std::size_t>(item.id) < dll->controls.size())
      label.text += switch_state_text(item, dll->controls[static_cast<std::size_t>(item.id)].settled);
  }
}

void TrainModel::collect_cab_captions(std::vector<WorldLabel>& out, const glm::vec3& eye,
                                      bool show_all) const {
  const CabPick* hovered = cab_pointer.hovered();
  if (!show_all && !hovered) return;
  const CabView* cab = viewed_cab_view();
  const std::int64_t car = viewed_cab_car();
  if (!cab || units.empty() || car < 0 || static_cast<std::uint64_t>(car) >= player_unit().cars.size())
    return;
  const std::optional<glm::mat4> transform = viewed_cab_transform();
  if (!transform) return;
  CabCaption::Context context;
  context.show_all = show_all;
  // Left empty when nothing is hovered, which makes cab_caption_labels choose the highlight by
  // viewing direction instead.
  if (hovered)
    context.under_cursor = std::pair<std::uint8_t, std::uint64_t>{
        hovered->is_switch ? kCaptionSwitch : kCaptionDisplay, hovered->index};
  context.cab_matrix = *transform;
  context.eye = eye;
  context.eye_forward = frame.camera_forward();
  const dllhost::UnitOutput* dll =
      dlls.running() ? dll_car_output(0, static_cast<std::uint64_t>(car)) : nullptr;
  CabReadings readings;
  if (dll) read_dll_cab(*dll, readings);
  cab_caption_labels(context, *cab, dll ? &readings : nullptr, out);
}

}  // namespace tarvelo::viewer
