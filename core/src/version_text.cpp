/*
 * Forwards version_text to version_string, so both give the same text.
 */
#include "tarvelo/core/version_text.h"

#include "tarvelo/core/vfs.h"

namespace tarvelo::core {

std::string_view version_text() { return version_string(); }

}  // namespace tarvelo::core
