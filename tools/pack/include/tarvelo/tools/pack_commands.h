#pragma once
// The pack tool's commands that write or survey packs: pack, convert and conflicts.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/tools/pack_arguments.h"

#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
}

namespace tarvelo::tools {

int pack_command(const Arguments& args);
int convert_command(const Arguments& args);
int conflicts_command(const Arguments& args);

// The text of a pack's tarvelo-pack.ini for these options; default name is the -o file's stem.
std::string pack_description(const Arguments& args, const std::string& default_name);

struct OverriddenPath {
  core::VirtualPath path;              // spelled as the winning source holds it
  std::vector<std::string> providers;  // "kind:name", lowest precedence first; last one wins
};

// Every path that more than one source provides, sorted by key.
std::vector<OverriddenPath> conflict_report(const core::Vfs& vfs);

}  // namespace tarvelo::tools
