/*
 * Turns the command line into a set of optional values and holds the usage text. Parsing checks
 * only the form, meaning known options in pairs and a root; whether the options make up a valid
 * mode is decided by run_asset_dump, which prints the usage in both cases.
 */
#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/asset_dump.h"

#include <ostream>

namespace tarvelo::tools {

void print_asset_dump_usage(std::ostream& out) {
  out << "Usage: tarvelo_asset_dump --root <installation> --kind <shape|texture|library|train> --asset "
         "<relative-path> [--route <name>] [--trainset <name>]\n"
         "   or: tarvelo_asset_dump --root <installation> --sd <relative-sd-path> [--route <name>] "
         "[--trainset <name>]\n"
         "   or: tarvelo_asset_dump --root <installation> --route <name> --world <relative-world-path>\n"
         "   or: tarvelo_asset_dump --root <installation> --lights <route name | all>\n";
}

std::optional<AssetDumpOptions> parse_asset_dump_arguments(const std::vector<std::string>& args) {
  // A request for help takes the same way as a refused line, so the caller answers it with the
  // usage text.
  if (args.empty() || core::asks_for_help(args)) return std::nullopt;
  AssetDumpOptions o;
  for (size_t i = 0; i < args.size(); i += 2) {
    // An option without a value refuses the whole line: with "--root x --sd", i = 2 and i + 1 = 3
    // reaches the size. The value is not examined, so a word starting with "--" is taken as well.
    // A repeated option overwrites the earlier one.
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    // Paths keep the bytes given: on this platform the file-system code page is UTF-8.
    if (option == "--root") {
      o.root = std::filesystem::path(value);
    } else if (option == "--kind") {
      // An unknown kind clears one set before and is not refused here; the asset mode later fails
      // for want of a kind.
      if (value == "shape")
        o.kind = renderer::ContentKind::shape;
      else if (value == "texture")
        o.kind = renderer::ContentKind::texture;
      else if (value == "library")
        o.kind = renderer::ContentKind::library;
      else if (value == "train")
        o.kind = renderer::ContentKind::train;
      else
        o.kind.reset();
    } else if (option == "--asset") {
      o.asset = std::filesystem::path(value);
    } else if (option == "--route") {
      o.route = value;
    } else if (option == "--trainset") {
      o.trainset = value;
    } else if (option == "--sd") {
      o.sd = std::filesystem::path(value);
    } else if (option == "--world") {
      o.world = std::filesystem::path(value);
    } else if (option == "--lights") {
      o.lights = value;
    } else {
      return std::nullopt;
    }
  }
  if (!o.root) return std::nullopt;
  return o;
}

}  // namespace tarvelo::tools
