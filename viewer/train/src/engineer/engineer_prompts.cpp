// The line that tells the player which keys do what at the engineer's target.
#include <string>

#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

namespace tarvelo::viewer {
namespace {

// Words the keys for the engineer's current target without changing anything. target_prompt uses
// the same kinds as act_on_target and must stay in step with it, or the line would promise keys
// that do nothing. Doors are worded by the tests on where they lead, and a target that has no
// words gives an empty string.
std::string door_prompt(const CabView& cab, std::size_t door) {
  const bool open = cab.door_is_open(door);
  if (door_leads_onto_car(cab, door))
    return open ? tr("Enter: close the door, Ctrl+Enter: go out")
                : tr("Enter: open the door, Ctrl+Enter: go out");
  if (open) return tr("Enter: close the door");
  // Only closed doors that do not lead onto the car get this far, so the hint can say what opening
  // them is for.
  if (door_leads_outside(cab, door)) return tr("Enter: open the door (then walk out)");
  if (door_leads_to_wagon(cab, door)) return tr("Enter: open the door (then on to the next section)");
  return tr("Enter: open the door");
}

}  // namespace

std::string outer_door_prompt(const CabView& cab, std::size_t door) {
  if (door >= cab.interior.doors.size()) return {};
  const bool open = cab.door_is_open(door);
  // Enter does nothing on such a door, so climbing in is offered only while it is open.
  if (!cab.interior.doors[door].can_be_opened)
    return open ? tr("Ctrl+Enter: climb in") : tr("The passenger doors are opened from the driver's cab.");
  // A fixed door cannot be toggled either, but Ctrl+Enter works on it whether it is open or
  // closed.
  if (cab.door_fixed(door)) return tr("Ctrl+Enter: climb in");
  return open ? tr("Enter: close the door, Ctrl+Enter: climb in")
              : tr("Enter: open the door, Ctrl+Enter: climb in");
}

std::string Engineer::target_prompt(const CabView& cab, EngineerTarget target) const {
  switch (target.kind) {
    case 1: {
      // in_seat is tested before at_desk, in the order act_on_target uses.
      std::string text = in_seat   ? tr("Enter: stand up")
                         : at_desk ? tr("Enter: sit down, Ctrl+Enter: step out to walk")
                                   : tr("Enter: stand up at the desk, Ctrl+Enter: step out to walk");
      const auto window = head_out_window(cab);
      if (!window) return text;
      text += "   ";
      // With his head out the window key is ignored by lean_out_keys, so only the way back is
      // named; a closed window likewise hides Num1.
      if (head_out)
        text += trf("%s: back into the cab", key_label_num1());
      else if (cab.window_open(*window))
        text += trf("%s: close the window, %s: head out", key_label_num0(), key_label_num1());
      else
        text += trf("%s: open the window", key_label_num0());
      return text;
    }
    case 2:
    case 6:
      return tr("Enter: sit down");
    case 3:
      return target.index < cab.interior.doors.size() ? door_prompt(cab, target.index) : std::string();
    case 5:
      return outer_door_prompt(cab, target.index);
    case 7:
      if (target.index >= cab.windows.size()) return {};
      return cab.window_open(target.index) ? tr("Enter: close the window") : tr("Enter: open the window");
    default:
      return {};
  }
}

}  // namespace tarvelo::viewer
