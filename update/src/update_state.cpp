/*
 * Gives each update state a fixed lower-case name.
 */
#include "tarvelo/update/update_state.h"

namespace tarvelo::update {

std::string_view state_name(UpdateState state) {
  switch (state) {
    case UpdateState::idle:
      return "idle";
    case UpdateState::checking:
      return "checking";
    case UpdateState::up_to_date:
      return "up_to_date";
    case UpdateState::available:
      return "available";
    case UpdateState::downloading:
      return "downloading";
    case UpdateState::installing:
      return "installing";
    case UpdateState::installed:
      return "installed";
    case UpdateState::failed:
      return "failed";
  }
  // Reached only by a value outside the enumerators listed above; without a default label, a
  // compiler can warn when a new one gets no case.
  return "idle";
}

}  // namespace tarvelo::update
