#pragma once
// The car file of a consist entry, read by the names in the letter case the consist wrote them:
// the file system finds either, and what a failure names is then what the author can look for.

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"

#include <string>

namespace tarvelo::formats {

// "Folder/File" as the consist wrote them.
std::string entry_name_as_written(const ConsistDefinition::Entry& entry);
// The definition keeps the reader's lower-cased file name as its `name`.
WagonDefinition load_entry_stock(const core::Vfs& vfs, const ConsistDefinition::Entry& entry);

}  // namespace tarvelo::formats
