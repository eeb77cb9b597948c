// The stand's run: set-up from the options, the seven phases, the Russian report.
#include "tarvelo/tools/brake_stand.h"

#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/stand_test.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

namespace tarvelo::tools {

namespace {

// Goes to the error stream with exit code 2 when parsing returns nothing. The tests compare their
// own copy of this text character for character, so the two have to change together.
constexpr const char* kUsage =
    "usage: tarvelo-brake-stand [--kind 292|483|305] [--script file.luau] [--mass kg] [--ratio r] [--full "
    "atm] "
    "[--table]\n"
    "                           [--load empty|medium|loaded] [--mountain] [--plug К|Д|УВ]\n";

std::string script_name(const std::string& path) {
  // Either kind of slash ends the folder part: "a/b\c.luau" gives "c.luau", and a path without a
  // slash is kept whole. This short name goes into script errors, while the header prints the full
  // path.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void print_header(const StandOptions& o, const simulation::ValveParams& p, std::ostream& out) {
  const std::string valve = o.script.empty() ? "встроенный " + o.kind : o.script;
  out << printf_text("ВР: %s; масса %.0f т, ТЦ полного %.2f, TripleValveRatio %.1f\n", valve.c_str(),
                     p.mass / 1000.0, double(p.tc_max), double(p.ratio));
  // Kind 0 is what stand_settings makes of "483". Load and mountain mode are printed for that kind
  // alone, the plug for the other two.
  if (p.kind == 0) {
    const char* load = p.load == 1 ? "порожний" : p.load == 2 ? "средний" : "гружёный";
    out << printf_text("Режим: %s, %s\n", load, p.mountain ? "горный" : "равнинный");
  } else {
    const char* plug = p.plug == 1   ? "Д (длинный поезд)"
                       : p.plug == 2 ? "УВ (ускоритель выключен)"
                                     : "К (короткий поезд)";
    out << printf_text("Пробка: %s\n", plug);
  }
}

void print_result(const StandResult& r, bool table, std::ostream& out) {
  out << printf_text("Зарядка ЗР до 4,9:                      %s\n", format_seconds(r.charge_time).c_str());
  out << printf_text("Ступень 0,5: ТЦ                         %.2f, 95 %% за %s\n", r.step_pressure,
                     format_seconds(r.step_time).c_str());
  out << printf_text("Отпуск после ступени до ТЦ < 0,4:       %s\n", format_seconds(r.release_time).c_str());
  out << printf_text("Полное служебное (ТМ 3,5): ТЦ           %.2f\n", r.full_pressure);
  out << printf_text("Мягкость: снятие сверхзарядки, ТЦ до    %.2f %s\n", r.softness,
                     r.softness < 0.05 ? "(не тормозит)" : "(ТОРМОЗИТ)");
  out << printf_text("Экстренное: 95 %% полного за %s, ТЦ %.2f\n", format_seconds(r.emergency_time).c_str(),
                     r.emergency_pressure);
  if (!table) return;
  out << "\n   с     ТМ     ЗР     ТЦ    память  торм\n";
  for (const StandSample& s : r.samples) {
    // A sample is taken on the first step at or past its second, so its time can lie slightly off
    // the whole number. Rounding turns 10.002 into 10 before the test for tens.
    const int whole = int(double(s.time) + 0.5);
    if (whole % 10 != 0) continue;
    out << printf_text("%4d  %5.2f  %5.2f  %5.2f  %5.2f   %s\n", whole, double(s.pipe), double(s.zr),
                       double(s.tc), double(s.ref), s.braking ? "да" : "");
  }
}

}  // namespace

int run_brake_stand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // An empty vector has no program name to skip, and begin() + 1 would run past its end, so it
  // gives an empty option list.
  const std::optional<StandOptions> options =
      parse_stand_options(std::vector<std::string>(args.empty() ? args.end() : args.begin() + 1, args.end()));
  if (!options) {
    err << kUsage;
    return 2;
  }
  const simulation::ValveParams settings = stand_settings(*options);
  std::unique_ptr<simulation::ScriptDistributor> script;
  if (!options->script.empty()) {
    std::ifstream in(options->script, std::ios::binary);
    if (!in) {
      err << "cannot read " << options->script << '\n';
      return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    script = simulation::load_brake_script(source, script_name(options->script), error);
    if (!script) {
      err << "ошибка скрипта: " << error << '\n';
      return 1;
    }
  }
  // A null script selects the built-in valve. The header is printed only after the run, so load
  // errors leave `out` empty, while a script failing during the run still gets its header, with
  // the error below it.
  const StandResult result = run_stand_test(settings, script.get());
  print_header(*options, settings, out);
  if (!result.script_error.empty()) {
    out << "ошибка скрипта: " << result.script_error << '\n';
    return 1;
  }
  print_result(result, options->table, out);
  return 0;
}

}  // namespace tarvelo::tools
