#pragma once
// The menu's release commands from a terminal: "--check-update" and "--install-latest FOLDER".

#include "tarvelo/update/updater.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvelo::update {

// True when the first argument names a release command.
bool is_release_command(const std::vector<std::string>& args);

// Runs the command with an updater of its own and returns the exit code; every line goes to `out`.
int run_release_command(const std::vector<std::string>& args, std::string_view version, std::ostream& out,
                        std::function<UpdateSource()> source = update_source_from_settings);

}  // namespace tarvelo::update
