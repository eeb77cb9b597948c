/*
 * Finds the first reason why a consist cannot be used and words it for display. The check goes
 * from the consist's own error to its entries, then to the files they name and last to the
 * presence of an engine. It returns at the first stage that fails, so the file stage can rely on a
 * readable list that is not empty. What detail holds depends on fault, and message() adds the
 * wording around it.
 */
#include "tarvelo/formats/stock/consist_stock_check.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/wagon_definition.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// Only this many missing files are named; with five missing, the text ends in "and 2 more".
constexpr std::size_t kNamedMissing = 3;

}  // namespace

std::string ConsistStockCheck::message() const {
  switch (fault) {
    case ConsistFault::none:
      return {};
    case ConsistFault::not_found:
      return "consist " + detail + " not found";
    case ConsistFault::unreadable:
      return detail;
    case ConsistFault::no_cars:
      return std::string(kConsistWithoutCars);
    case ConsistFault::missing_stock:
      return "stock not found: " + detail;
    case ConsistFault::no_engine:
      return "no engine";
  }
  return {};
}

ConsistStockCheck check_consist_stock(const core::Vfs& vfs, const ConsistDefinition& consist) {
  ConsistStockCheck check;
  if (consist.error == kConsistNotFound) {
    check.fault = ConsistFault::not_found;
    check.detail = consist.name;
    return check;
  }
  if (consist.error == kConsistWithoutCars || (consist.error.empty() && consist.entries.empty())) {
    check.fault = ConsistFault::no_cars;
    return check;
  }
  // Must follow the two tests above, since their error values are not empty either and would come
  // out as unreadable.
  if (!consist.error.empty()) {
    check.fault = ConsistFault::unreadable;
    check.detail = consist.error;
    return check;
  }
  std::size_t missing = 0;
  for (const ConsistDefinition::Entry& entry : consist.entries) {
    const core::VirtualPath file = trainset_file_path(entry.folder, entry.file, entry.engine);
    // An empty key means that the folder and name gave no valid path, which counts as missing.
    if (!file.key.empty() && vfs.exists(file)) continue;
    if (++missing > kNamedMissing) continue;
    if (!check.detail.empty()) check.detail += ", ";
    const std::string& folder = entry.folder_as_written.empty() ? entry.folder : entry.folder_as_written;
    const std::string& name = entry.file_as_written.empty() ? entry.file : entry.file_as_written;
    check.detail += folder + "/" + name + (entry.engine ? ".eng" : ".wag");
  }
  if (missing > kNamedMissing) check.detail += " and " + std::to_string(missing - kNamedMissing) + " more";
  if (missing > 0) {
    check.fault = ConsistFault::missing_stock;
    return check;
  }
  if (std::none_of(consist.entries.begin(), consist.entries.end(),
                   [](const ConsistDefinition::Entry& e) { return e.engine; }))
    check.fault = ConsistFault::no_engine;
  return check;
}

}  // namespace tarvelo::formats
