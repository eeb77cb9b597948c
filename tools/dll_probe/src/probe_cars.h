#pragma once
// A car of the content by its trainset folder and file name, as the settings and plug-in requests
// name it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/cabs/cab_interior.h>
#include <tarvelo/formats/stock/wagon_definition.h>

namespace tarvelo::tools::dll_probe {

struct ProbeCar {
  std::unique_ptr<formats::WagonDefinition> wagon;
  core::VirtualPath file;  // TRAINS/TRAINSET/FOLDER/FILE.eng, else .wag
};

// FILE without its extension: the engine file when there is one, else the wagon file. Null wagon
// and the reason in `error` when neither reads.
ProbeCar load_car(const core::Vfs& vfs, std::string_view folder, std::string_view file, std::string& error);

// The cab that the engine names, parsed; nothing when it has none or it does not read.
std::unique_ptr<formats::InteriorDetails> load_cab(const core::Vfs& vfs, const ProbeCar& car);

}  // namespace tarvelo::tools::dll_probe
