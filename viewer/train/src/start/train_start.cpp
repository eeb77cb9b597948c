// Where the activity puts the player at its start.
#include "start/train_start.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::viewer {

void TrainStart::place_as_activity_says(const formats::Activity& activity) {
  if (activity.player_train) {
    spawn_ = core::to_lower_utf8(activity.player_train->place) == "cabin" ? 1 : 2;
    in_cab_ = spawn_ == 1;
  } else if (activity.player_position) {
    place_ = activity.player_position;
    spawn_ = 4;
    in_cab_ = false;
  } else {
    spawn_ = 2;
    in_cab_ = false;
  }
}

}  // namespace tarvelo::viewer
