/*
 * Works out the name and the definition of one consist entry, in both cases using the as-written
 * spelling and falling back to the plain field when that is empty.
 */
#include "tarvelo/formats/stock/consist_stock.h"

namespace tarvelo::formats {
namespace {

const std::string& folder_as_written(const ConsistDefinition::Entry& entry) {
  return entry.folder_as_written.empty() ? entry.folder : entry.folder_as_written;
}

const std::string& file_as_written(const ConsistDefinition::Entry& entry) {
  return entry.file_as_written.empty() ? entry.file : entry.file_as_written;
}

}  // namespace

std::string entry_name_as_written(const ConsistDefinition::Entry& entry) {
  return folder_as_written(entry) + "/" + file_as_written(entry);
}

WagonDefinition load_entry_stock(const core::Vfs& vfs, const ConsistDefinition::Entry& entry) {
  WagonDefinition d =
      load_rolling_stock_file(vfs, folder_as_written(entry), file_as_written(entry), entry.engine);
  // Replaces the as-written name set by the loader, on a failed load too.
  d.name = entry.file;
  return d;
}

}  // namespace tarvelo::formats
