// The brake log's file name, the cars it watches and its header line.
#include <string_view>

#include "tape/train_tape.h"

namespace tarvelo::viewer {
namespace {

// The columns are joined by semicolons with none at the end, because brake_log_header puts its own
// separator before each column it adds.
constexpr std::string_view kFixedColumns =
    "время;с_начала;событие;скорость_кмч;км;сигнал;до_сигнала_м;воздух;поезда_с_DLL;кран;"
    "кран_состояние;редуктор;КК;блокировка_367;АЛСН_вкл;огонь_АЛСН;вспом_цель;ЭПТ;цель_ЭПТ;УР;"
    "экстренное;вагонов_в_экстренном;ГР;подача_ГР;тяга_кН;тормоз_кН;контроллер;реверс;DLL_УР;"
    "DLL_темп_ТМ;DLL_ЭПТ;DLL_вспом;DLL_системы;ТЦ_мин;ТЦ_макс;рельсы;тележек_в_юзе;"
    "колодки_влажность_ср;колодки_нагрев_макс;тележек_горит";

constexpr std::size_t kWatchedEachEnd = 8;

}  // namespace

// A tape named run_rts.txt gives run_tarvelo.csv, while run.txt gives run.txt.tarvelo.csv.
std::filesystem::path brake_log_path_for(const std::filesystem::path& tape) {
  constexpr std::string_view kTapeEnd = "_rts.txt";
  std::string name = tape.filename().string();
  // The length is tested first because the subtraction is unsigned and would wrap on a shorter
  // name.
  if (name.size() >= kTapeEnd.size() &&
      name.compare(name.size() - kTapeEnd.size(), kTapeEnd.size(), kTapeEnd) == 0)
    name.replace(name.size() - kTapeEnd.size(), kTapeEnd.size(), "_tarvelo.csv");
  else
    name += ".tarvelo.csv";
  return tape.parent_path() / name;
}

std::vector<std::uint64_t> brake_log_watched_cars(std::size_t cars) {
  std::vector<std::uint64_t> out;
  // Up to 16 cars are all watched; with 20 cars the indexes 0 to 7 and 12 to 19 are. The test for
  // a short train comes first, so cars - kWatchedEachEnd is not reached where it would wrap below
  // zero.
  for (std::size_t i = 0; i < cars; ++i)
    if (cars <= 2 * kWatchedEachEnd || i < kWatchedEachEnd || i >= cars - kWatchedEachEnd) out.push_back(i);
  return out;
}

std::string brake_log_header(std::span<const std::uint64_t> cars) {
  std::string out(kFixedColumns);
  for (const std::uint64_t car : cars) {
    // Indexes count from 0 but the column names from 1, so car 0 starts with ";в1_ТМ".
    const std::string n = std::to_string(car + 1);
    for (const char* column : {"_ТМ", "_ЗР", "_РК", "_ТЦ", "_вспом"}) out += ";в" + n + column;
  }
  return out + "\r\n";
}

std::string valve_position_name(std::int32_t position) {
  // From index 4 on the numerals no longer follow the index: 4 is "VЭ", 5 is "V" and 6 is "VI".
  // Values outside the table, -1 aside, are written as plain numbers.
  static constexpr const char* kNames[] = {"I", "II", "III", "IV", "VЭ", "V", "VI"};
  if (position == -1) return "-";
  if (position >= 0 && position < 7) return kNames[position];
  return std::to_string(position);
}

void TrainTape::write_brake_log_header() {
  if (!brake_log_) return;
  const std::string header = brake_log_header(brake_log_cars_);
  std::fwrite(header.data(), 1, header.size(), brake_log_.get());
}

}  // namespace tarvelo::viewer
