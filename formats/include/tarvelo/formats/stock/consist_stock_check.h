#pragma once
// Whether a consist can run as the player's train, decided from the consist alone and the names of
// the content file system's index: no car file is read, so a menu can ask it of every consist.

#include "tarvelo/formats/stock/consist.h"

#include <string>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {

enum class ConsistFault { none, not_found, unreadable, no_cars, missing_stock, no_engine };

struct ConsistStockCheck {
  ConsistFault fault = ConsistFault::none;
  // not_found: the consist's name; unreadable: the reader's message; missing_stock: the first
  // missing car files as TRAINSET folder and file, and how many more are missing.
  std::string detail;
  bool can_run() const { return fault == ConsistFault::none; }
  // English, lower case: "consist X not found", "no engine", "stock not found: A/b.wag", ...
  std::string message() const;
};

// The consist's own error first, then its missing car files, then a train without an engine.
ConsistStockCheck check_consist_stock(const core::Vfs& vfs, const ConsistDefinition& consist);

}  // namespace tarvelo::formats
