#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/test_track.h"
#include "tarvelo/tools/train_check.h"

#include <map>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr size_t kBrokenShown = 12, kMissingShown = 8, kFailuresShown = 10;

// A list cut at its cap says how much it left out, so that its count and its lines agree.
void more_lines(std::ostream& out, size_t count, size_t shown, const char* what) {
  if (count > shown) out << printf_text("  and %zu more %s\n", count - shown, what);
}

struct RunnableConsist {
  core::VirtualPath path;
  std::vector<formats::ConsistDefinition::Entry> entries;
};

}  // namespace

int stock_survey(const core::Vfs& vfs, const std::vector<core::VirtualPath>& consists, bool run,
                 std::ostream& out) {
  // Keyed by the lower-cased path, so that every spelling of a file loads it once.
  std::map<std::string, formats::WagonDefinition> stock;
  // Keyed by the spelling of the consist, so that each spelling is reported.
  std::map<std::string, std::string> broken;
  std::map<std::string, size_t> missing;
  std::map<std::string, std::string> spellings;  // the first spelling of each stock file
  std::vector<std::string> failures;
  std::vector<RunnableConsist> runnable;
  size_t failed = 0;

  for (const core::VirtualPath& path : consists) {
    std::string error;
    formats::ConsistDefinition consist;
    if (const std::optional<std::string> text = vfs.read(path, &error)) {
      consist = formats::parse_consist(*text);
      // A consist without cars is well formed; its test run is what fails.
      if (consist.error != formats::kConsistWithoutCars) error = consist.error;
    }
    if (!error.empty()) {
      ++failed;
      if (failures.size() < kFailuresShown) failures.push_back(path.text + ": " + error);
      continue;
    }
    bool loadable = true;
    for (const formats::ConsistDefinition::Entry& entry : consist.entries) {
      const core::VirtualPath file = formats::trainset_file_path(entry.folder, entry.file, entry.engine);
      // The consist's own spelling, which the path's text does not keep.
      const std::string spelled = "TRAINS/TRAINSET/" + entry.folder_as_written + "/" + entry.file_as_written +
                                  (entry.engine ? ".eng" : ".wag");
      if (!vfs.exists(file)) {
        ++missing[spelled];
        loadable = false;
        continue;
      }
      auto found = stock.find(file.key);
      spellings.emplace(file.key, spelled);
      if (found == stock.end()) found = stock.emplace(file.key, formats::load_entry_stock(vfs, entry)).first;
      if (!found->second.error.empty()) {
        broken[spelled] = found->second.error;
        loadable = false;
      }
    }
    if (loadable) runnable.push_back({path, consist.entries});
  }

  size_t engines = 0, with_dll = 0, without_shape = 0;
  // An engine that reads with neither power nor force cannot pull: most often a value the reader
  // did not understand, so it is named.
  std::vector<std::string> powerless;
  for (const auto& [key, wagon] : stock) {
    if (wagon.engine) {
      ++engines;
      if (!wagon.engine->library_module.empty()) ++with_dll;
      if (wagon.error.empty() && !(wagon.engine->max_power > 0) && !(wagon.engine->max_force > 0))
        powerless.push_back(spellings.at(key));
    }
    if (wagon.shape.empty()) ++without_shape;
  }
  out << printf_text("consists: %zu read, %zu failed, %zu with all stock loadable\n",
                     consists.size() - failed, failed, runnable.size());
  out << printf_text(
      "stock: %zu files (%zu engines, %zu with a DLL), %zu broken, %zu missing files, %zu without shape\n",
      stock.size(), engines, with_dll, broken.size(), missing.size(), without_shape);
  size_t shown = 0;
  for (const auto& [file, error] : broken) {
    if (shown++ == kBrokenShown) break;
    out << printf_text("  BROKEN %s: %s\n", file.c_str(), error.c_str());
  }
  more_lines(out, broken.size(), kBrokenShown, "broken files");
  shown = 0;
  for (const auto& [file, uses] : missing) {
    if (shown++ == kMissingShown) break;
    out << printf_text("  missing %s (%zu uses)\n", file.c_str(), uses);
  }
  more_lines(out, missing.size(), kMissingShown, "missing files");
  for (size_t i = 0; i < powerless.size() && i < kBrokenShown; ++i)
    out << printf_text("  NO TRACTION %s: power and force read as 0\n", powerless[i].c_str());
  more_lines(out, powerless.size(), kBrokenShown, "engines without traction");
  for (const std::string& line : failures) out << printf_text("  FAIL %s\n", line.c_str());
  more_lines(out, failed, kFailuresShown, "failed consists");
  if (!run) return failed > 0 ? 1 : 0;

  size_t failed_runs = 0;
  double longest = 0;
  for (const RunnableConsist& consist : runnable) {
    std::vector<simulation::Train::CarSpec> cars;
    for (const formats::ConsistDefinition::Entry& entry : consist.entries) {
      simulation::Train::CarSpec car;
      car.wagon = &stock.at(formats::trainset_file_path(entry.folder, entry.file, entry.engine).key);
      car.flipped = entry.flip ? 1 : 0;
      cars.push_back(car);
    }
    const TestRunResult result = run_test_consist(cars, simulation::TrainSettings{});
    if (result.passed) {
      longest = std::max(longest, result.stopping_time);
    } else if (++failed_runs <= kFailuresShown) {
      out << printf_text("  RUN %s: %s\n", consist.path.text.c_str(), result.error.c_str());
    }
  }
  more_lines(out, failed_runs, kFailuresShown, "failed runs");
  out << printf_text("runs: %zu consists, %zu failed, longest stop %.0f s\n", runnable.size(), failed_runs,
                     longest);
  return failed > 0 || failed_runs > 0 ? 1 : 0;
}

}  // namespace tarvelo::tools
