#include "tarvelo/update/old_files.h"

namespace tarvelo::update {

// Nothing is moved aside until the installer is built, so there is nothing to delete.
void remove_old_files(const std::filesystem::path&) {}

}  // namespace tarvelo::update
