#pragma once
// Why a consist cannot run as the player's train, as a sentence in the player's language: the
// menu and the simulator say it alike.

#include "tarvelo/formats/stock/consist_stock_check.h"

#include <string>

namespace tarvelo::viewer {

// Empty when the consist can run.
std::string consist_fault_text(const formats::ConsistStockCheck& check);

}  // namespace tarvelo::viewer
