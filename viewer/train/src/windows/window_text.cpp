// Texts of the train view's windows that need no interface library.
#include "tarvelo/viewer/train/windows/window_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tarvelo/simulation/trains/train_car.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

constexpr std::size_t kCarsPerPage = 15;
// An ordinate read from a file as 12.45 is 12.4499..: the cut must not lose that hundredth.
constexpr double kCutSlack = 1e-7;

// Changes the 26 Latin capitals and leaves every other byte alone, so UTF-8 text survives whole.
// The case of Cyrillic letters, for one, still counts in a search.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result is a view into the argument, so the path must outlive it. A path without a slash is
// returned whole.
std::string_view after_last_slash(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The format goes through tr() first, so the text that is parsed may be a translation the compiler
// has not checked. Each conversion is therefore read by hand and matched with a typed argument.
// For "%2zu" and 3, the "z" is dropped and "%2llu" is what reaches snprintf, giving " 3".
std::string window_format(const char* format, std::initializer_list<FormatArg> args) {
  const std::string_view f = tr(format);
  std::string out;
  const FormatArg* arg = args.begin();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    std::string conversion = "%";
    while (end < f.size() && std::string_view("-+ #0").find(f[end]) != std::string_view::npos)
      conversion += f[end++];
    while (end < f.size() && ((f[end] >= '0' && f[end] <= '9') || f[end] == '.')) conversion += f[end++];
    while (end < f.size() && std::string_view("hljztL").find(f[end]) != std::string_view::npos) ++end;
    if (end >= f.size() || std::string_view("sfdiu").find(f[end]) == std::string_view::npos) {
      out += f.substr(i, end - i + 1);  // not one of ours: shown as written, never executed
      i = end;
      continue;
    }
    const char type = f[end];
    i = end;
    // With the arguments used up, a further conversion prints nothing, and no read goes past the
    // list.
    if (arg == args.end()) continue;
    const FormatArg& value = *arg++;
    if (type == 's') {
      // A number given to "%s" prints nothing but is still used up, so the arguments after it keep
      // their places.
      if (value.kind == FormatArg::kText) out += value.text;
      continue;
    }
    if (value.kind == FormatArg::kText) continue;
    const bool whole = type != 'f';
    const double number =
        value.kind == FormatArg::kNumber ? value.number : static_cast<double>(value.integer);
    // A number that is not finite shows as "-". So does one too large for a whole conversion,
    // because casting a double outside the range of long long is undefined, and 9e18 lies just
    // inside that range.
    if (value.kind == FormatArg::kNumber && (!std::isfinite(number) || (whole && std::abs(number) > 9e18))) {
      out += '-';
      continue;
    }
    // snprintf is given the size, so a very wide conversion from a translation is cut to 95
    // characters and does not overrun.
    char text[96];
    if (!whole)
      std::snprintf(text, sizeof text, (conversion + 'f').c_str(), number);
    else if (type == 'u')
      std::snprintf(text, sizeof text, (conversion + "llu").c_str(),
                    static_cast<unsigned long long>(
                        value.kind == FormatArg::kInteger ? value.integer : static_cast<long long>(number)));
    else
      std::snprintf(text, sizeof text, (conversion + "lld").c_str(),
                    value.kind == FormatArg::kInteger ? value.integer : static_cast<long long>(number));
    out += text;
  }
  return out;
}

// The hundredths are cut, not rounded, so 12.999 gives "12.99". The work is done on the magnitude
// and the sign is printed apart, because a whole part of 0 could not carry it: -0.5 gives "-0.50".
std::string kilometre_text(std::optional<double> ordinate) {
  if (!ordinate || !std::isfinite(*ordinate) || std::abs(*ordinate) > 1e9) return "-";
  const double magnitude = std::abs(*ordinate) + kCutSlack;
  const auto whole = static_cast<long long>(magnitude);
  const auto hundredths = static_cast<int>((magnitude - static_cast<double>(whole)) * 100.0);
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%02d", *ordinate < 0 ? "-" : "", whole, std::min(hundredths, 99));
  return text;
}

// A picket is a tenth of a kilometre, counted from 1 to 10: 12.45 has 4 full tenths and lies in
// picket 5. An ordinate that is not finite gives 1.
int picket_of(double ordinate) {
  if (!std::isfinite(ordinate)) return 1;
  const double magnitude = std::abs(ordinate) + kCutSlack;
  const double tenths = (magnitude - std::floor(magnitude)) * 10.0;
  return 1 + std::clamp(static_cast<int>(tenths), 0, 9);
}

std::string kilometre_post_line(std::optional<double> ordinate) {
  if (!ordinate || !std::isfinite(*ordinate)) return tr("km -");
  // The slack is added away from zero, as picket_of does on the magnitude, so both parts of the
  // line step over together. An ordinate of 12.9999999999 reads km 13 pk 1, not km 12 pk 1.
  const double whole = std::trunc(*ordinate + (*ordinate < 0 ? -kCutSlack : kCutSlack));
  return window_format("km %.0f  pk %d  (%.3f)", {whole, picket_of(*ordinate), *ordinate});
}

std::string distance_text(double metres, const char* km_format, const char* m_format) {
  return metres >= 1000.0 ? window_format(km_format, {metres / 1000.0}) : window_format(m_format, {metres});
}

// Takes a first car counted from 0 and returns both ends counted from 1, for display. With 32
// cars, 0 gives 1 to 15 and 20 gives 21 to 32; a first car past the end falls back to the last
// one.
CarPageRange car_page_range(std::size_t first, std::size_t cars) {
  if (cars == 0) return {};
  first = std::min(first, cars - 1);
  return {first + 1, std::min(first + kCarsPerPage, cars)};
}

std::string car_flags_text(const simulation::TrainCar& car, const CarFlagExtras& extras) {
  std::string out;
  if (extras.tape) out += " [TAPE]";
  // A level that is no number still says the brake is there, with no figure.
  if (!(car.hand_brake <= 0.0f))
    out += window_format(" [HANDBRAKE %d%%]", {std::min(car.hand_brake, 1.0f) * 100.0f});
  const bool front = car.chocks & simulation::car_flags::kChockFront;
  const bool rear = car.chocks & simulation::car_flags::kChockRear;
  if (front && rear)
    out += tr(" [CHOCKS front and rear]");
  else if (front)
    out += tr(" [CHOCK front]");
  else if (rear)
    out += tr(" [CHOCK rear]");
  if (car.derailed) out += tr(" [DERAILED]");
  const auto& s = car.shoes;
  // Sliding now hides the distance already slid, so one of the two is shown.
  if (s[0].sliding || s[1].sliding)
    out += tr(" [WHEEL SLIDE]");
  else if (car.skid_distance >= 0.5f)
    out += window_format(" [slid %.0f m]", {car.skid_distance});
  if (std::max(s[0].wetness, s[1].wetness) >= 0.5f) out += tr(" [shoes wet]");
  if (s[0].on_fire || s[1].on_fire)
    out += tr(" [SHOES ON FIRE]");
  else if ((car.shoe_kind[0] == 4 && s[0].temperature >= 250.0f) ||
           (car.shoe_kind[1] == 4 && s[1].temperature >= 250.0f))
    out += tr(" [shoes smouldering]");
  if (s[0].burn >= 1.0f || s[1].burn >= 1.0f) out += tr(" [shoes burnt away]");
  const float hottest = std::max(s[0].temperature, s[1].temperature);
  if (hottest >= 100.0f) out += window_format(" [shoes +%.0f K]", {hottest});
  if (car.valve_flags & simulation::car_flags::kReleaseValve) out += tr(" [RELEASE VALVE OPEN]");
  if (car.valve_flags & simulation::car_flags::kEmergencyValve) out += tr(" [EMERGENCY VALVE OPEN]");
  // The force may have either sign; less than 0.5 kN either way is not worth a flag.
  if (extras.dll_brake_kn && std::abs(*extras.dll_brake_kn) >= 0.5f)
    out += window_format(" [DLL brake %.0f kN]", {*extras.dll_brake_kn});
  return out;
}

const char* brake_valve_name(std::uint32_t position) {
  static const char* const kNames[] = {"I charge",      "II running", "III lap",     "IV lap+feed",
                                       "VE EP service", "V service",  "VI emergency"};
  return position < std::size(kNames) ? tr(kNames[position]) : "?";
}

const char* reverser_name(std::int32_t reverser) {
  return reverser > 0 ? tr("forward") : reverser < 0 ? tr("back") : tr("neutral");
}

// A name shared with a neighbour in the full list gets its folder added, so "A/Goods.con" next to
// "B/Goods.con" reads "Goods.con  (A)". Just neighbours are compared, so the files must come with
// equal names side by side. The filter looks at the name without its folder. Each item keeps its
// index in files, which differs from its row once a filter is set.
std::vector<ConsistItem> consist_items(const std::vector<std::string>& files, std::string_view filter,
                                       std::size_t limit) {
  std::vector<ConsistItem> out;
  const std::string wanted = lower_ascii(filter);
  for (std::size_t i = 0; i < files.size() && out.size() < limit; ++i) {
    const std::string_view name = after_last_slash(files[i]);
    if (!wanted.empty() && lower_ascii(name).find(wanted) == std::string::npos) continue;
    const auto same_name = [&](std::size_t j) {
      return j < files.size() && after_last_slash(files[j]) == name;
    };
    std::string text(name);
    if ((i > 0 && same_name(i - 1)) || same_name(i + 1)) {
      const std::string_view path = files[i];
      const std::size_t slash = path.rfind('/');
      if (slash != std::string_view::npos) text += "  (" + std::string(path.substr(0, slash)) + ")";
    }
    out.push_back({i, std::move(text)});
  }
  return out;
}

std::int32_t start_state_of_item(int item) { return item == 1 ? 0 : item == 2 ? 1 : -1; }

// The inverse of start_state_of_item for the states 0, 1 and -1. Another state, such as 2, shows
// as item 0 and would come back as -1.
int start_state_item(std::int32_t state) { return state == 0 ? 1 : state == 1 ? 2 : 0; }

}  // namespace tarvelo::viewer
