// Where the player is as the window loop asks it: in a cab, seated there, and whether the cab's
// own keys have the keyboard.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

bool TrainView::is_in_cab() const {
  return (engineer.mode == kEngineerSeated || engineer.mode == kEngineerStanding) && car_view == 0;
}

bool TrainView::seated_in_cab() const { return engineer.mode == kEngineerSeated && car_view == 0; }

}  // namespace tarvelo::viewer
