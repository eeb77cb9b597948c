// tarvelo-pack: builds, converts, lists, verifies and unpacks content packs, and shows which
// content paths of an installation are overridden.
#include "tarvelo/core/help_request.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/tools/pack_archive_commands.h"
#include "tarvelo/tools/pack_arguments.h"
#include "tarvelo/tools/pack_commands.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

using namespace tarvelo::tools;

// The exit code tells the outcomes apart: 64 for a usage problem, a help request included, 2 for
// an exception and 3 for an archive that fails verification. The other commands return their own
// code unchanged.
int main(int argc, char** argv) {
  // The count is tested first because the range from argv + 1 is only valid with at least one
  // entry.
  if (argc < 2 || tarvelo::core::asks_for_help(std::vector<std::string>(argv + 1, argv + argc))) {
    print_pack_usage();
    return 64;
  }
  const std::string command = argv[1];
  const Arguments args = parse_arguments(std::vector<std::string>(argv + 2, argv + argc));
  if (!args.ok) {
    print_pack_usage();
    return 64;
  }
  try {
    if (command == "pack") return pack_command(args);
    if (command == "unpack") return unpack_command(args);
    if (command == "convert") return convert_command(args);
    if (command == "list") return list_command(args);
    if (command == "conflicts") return conflicts_command(args);
    if (command == "verify") {
      // Verify takes exactly one archive; none or several gets the usage text.
      if (args.positional.size() != 1) {
        print_pack_usage();
        return 64;
      }
      std::uint64_t checked = 0;
      const bool ok = verify_archive(tarvelo::core::utf8_to_path(args.positional[0]), checked);
      std::cout << (ok ? "ok: " : "FAILED: ") << format_size(checked) << " checked\n";
      return ok ? 0 : 3;
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 2;
  }
  // Reached only by a command name that matched none of the branches above.
  print_pack_usage();
  return 64;
}
