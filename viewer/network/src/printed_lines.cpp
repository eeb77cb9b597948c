// The client's lines and the small rules they and the train view's marks share.
#include <cmath>
#include <cstdio>

#include "net_client_impl.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void say(const std::string& text) {
  std::printf("net: %s\n", text.c_str());
  std::fflush(stdout);
}

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, the bytes of a UTF-8 letter such as "ü" would be negative and fall
    // below 0x20. The cast keeps them, so only 0x00 to 0x1F and 0x7F turn into blanks, and the
    // length stays the same.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

std::string printable(std::u16string_view text) { return printable(core::utf16_to_utf8(text)); }

std::string quoted_label(const net::TrainRecord& record) {
  return "\"" + printable(simulation::train_label(record)) + "\"";
}

bool finite_position(const net::TrainPosition& position) {
  // One NaN or infinity, even in a single car, rejects the whole position. An empty car list
  // passes if the train's own three numbers are finite.
  if (!std::isfinite(position.offset) || !std::isfinite(position.speed) || !std::isfinite(position.motion))
    return false;
  for (const net::CarPosition& car : position.cars)
    if (!std::isfinite(car.distance) || !std::isfinite(car.speed) || !std::isfinite(car.motion)) return false;
  return true;
}

std::uint8_t service_class(std::uint16_t train_class) {
  return train_class == 1 || train_class == 2 ? static_cast<std::uint8_t>(train_class) : 0;
}

void mark_network_train(TrainView& view, std::uint64_t local, std::uint16_t train_class, bool ours) {
  const std::uint8_t kind = service_class(train_class);
  // "Other" leaves the view to tell passenger from freight by the cars.
  TrainView::Unit* unit = view.set_service_kind(local, kind);
  // Class 3, for example, becomes kind 0, and the mark just set is taken off again. The view may
  // return no unit, hence the test.
  if (unit && kind == 0) unit->service_kind.reset();
  if (ours) {
    view.own_network_train(local);
  }
}

void NetClient::Impl::add_console_line(std::string line) {
  console_log.push_back(std::move(line));
  // The oldest lines go first, so the log keeps the latest kConsoleLogLines. The new line is added
  // before the cut and survives it as long as that limit is not 0.
  if (console_log.size() > kConsoleLogLines)
    console_log.erase(console_log.begin(), console_log.begin() + static_cast<std::ptrdiff_t>(
                                                                     console_log.size() - kConsoleLogLines));
}

}  // namespace tarvelo::viewer
