// Activities: the player's train, services, traffic, events and menus.

#include <tarvelo/formats/activities/activity.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::Activity activity = formats::parse_activity(tarvelo::fuzz::as_text(data, size));
  (void)activity.player_service();
  (void)activity.event_count();
  return 0;
}
