#pragma once
// The updater's state, as its worker leaves it and the menu shows it.

#include <cstdint>
#include <string_view>

namespace tarvelo::update {

// Unscoped: the menu names the states as update::available and so on.
enum UpdateState : std::int32_t {
  idle = 0,
  checking = 1,
  up_to_date = 2,
  available = 3,
  downloading = 4,
  installing = 5,
  installed = 6,
  failed = 7,
};

// "idle", "checking", "up_to_date", ...
std::string_view state_name(UpdateState state);

}  // namespace tarvelo::update
