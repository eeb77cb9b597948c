#pragma once
// Signal script files: SCRIPT blocks cut from the files that sigcfg.dat names, compiled and
// assembled one by one. Loading never fails as a whole; every problem is a message.

#include <string_view>

#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_program.h"

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

// All script files of the configuration, in its order, read from the route folder.
SignalScriptFile load_signal_scripts(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                                     const SignalConfig& config);

// The scripts and messages of one file's bytes, UTF-16LE with its mark converted first (a file
// that cannot be converted gives only the conversion's message). Without a configuration no
// name is checked.
SignalScriptFile compile_signal_script_file(std::string_view bytes, const SignalConfig* config);

}  // namespace tarvelo::formats
