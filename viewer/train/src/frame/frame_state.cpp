// The update's small rules: key repeat, whole-number settings and the step clock.
#include "tarvelo/viewer/train/frame/frame_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "tarvelo/viewer/train/pose/car_pose.h"

namespace tarvelo::viewer {

// This frame's events come out first, in their order. A press puts one fresh entry in `held` and a
// release removes it, so a key has at most one entry, and pressing it again restarts its wait.
std::vector<KeyEvent> repeat_keys(std::span<const KeyEvent> events, std::vector<HeldKey>& held, double now,
                                  double delay) {
  std::vector<KeyEvent> out;
  out.reserve(events.size() + held.size());
  out.assign(events.begin(), events.end());
  for (const KeyEvent& event : events) {
    std::erase_if(held, [&](const HeldKey& h) { return h.event.key == event.key; });
    if (event.pressed) held.push_back({event, now});
  }
  if (delay <= 0) return out;
  // At most one repeat per key and call. The wait restarts at `now`, so overshoot is not made up:
  // pressed at 10.0 with delay 0.6, a frame at 10.7 repeats the key and the next repeat is due at
  // 11.3.
  for (HeldKey& h : held)
    if (now - h.emitted >= delay) {
      out.push_back(h.event);
      h.emitted = now;
    }
  return out;
}

std::int32_t integer_setting(const std::optional<std::string>& text, std::int32_t absent, std::int32_t lo,
                             std::int32_t hi) {
  if (!text) return std::clamp(absent, lo, hi);
  // Leading blanks and a sign as atoi reads them; digits beyond the range saturate.
  std::string_view s = *text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long value = 0;
  // from_chars takes a minus but no plus, hence the strip above, and it stops at the first
  // non-digit: "12ab" gives 12.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error == std::errc::result_out_of_range)
    value = !s.empty() && s.front() == '-' ? std::numeric_limits<long long>::min()
                                           : std::numeric_limits<long long>::max();
  else if (error != std::errc())
    value = 0;
  return static_cast<std::int32_t>(std::clamp<long long>(value, lo, hi));
}

std::uint32_t collect_steps(double& accumulator, float dt) {
  // A 2 s frame adds just 0.25 s, about five steps, so a long stall cannot demand a long burst of
  // steps.
  if (dt > 0.0f) accumulator += std::min(0.25f, dt);
  std::uint32_t steps = 0;
  while (accumulator >= kStepSeconds) {
    accumulator -= kStepSeconds;
    ++steps;
  }
  return steps;
}

}  // namespace tarvelo::viewer
