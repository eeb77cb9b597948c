/*
 * Checks the verdict on whether a consist can run, and the message that goes with it. Each case is
 * written as a consist file into a temporary tree, loaded by name through the mounted tree, and
 * passed to check_consist_stock. The two car files hold no valid content, since only their
 * presence counts.
 */
#include "tarvelo/formats/stock/consist_stock_check.h"

#include "route/route_content.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

std::string consist(const std::string& cars) {
  return "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain ( TrainCfg ( \"t\" " + cars + " ) )";
}
// The block holds the file first and the folder second, the reverse of the parameters.
std::string engine(const std::string& folder, const std::string& file) {
  return "Engine ( UiD ( 1 ) EngineData ( " + file + " " + folder + " ) ) ";
}
std::string wagon(const std::string& folder, const std::string& file) {
  return "Wagon ( UiD ( 2 ) WagonData ( " + file + " " + folder + " ) ) ";
}

}  // namespace

// Decided from the consist and the index alone: the car files are only looked up, and what is
// wrong first is what is said.
TEST(ConsistStockCheck, WhatKeepsAConsistFromRunning) {
  const TempTree tree;
  tree.write("TRAINS/TRAINSET/Loco/Loco.eng", "not read");
  tree.write("TRAINS/TRAINSET/Car/Car.wag", "not read");
  // The cases also fix the order of the checks: Many and WrongKind have no engine either, but
  // missing stock is reported first. Many lacks five cars, so three are named and two counted.
  const struct {
    const char* name;
    std::string cars;
    f::ConsistFault fault;
    const char* message;
  } cases[] = {
      {"Runs", engine("Loco", "Loco") + wagon("Car", "Car"), f::ConsistFault::none, ""},
      {"Wagons", wagon("Car", "Car") + wagon("Car", "Car"), f::ConsistFault::no_engine, "no engine"},
      {"Missing", engine("Loco", "Loco") + wagon("Car", "Gone") + engine("Other", "Loco"),
       f::ConsistFault::missing_stock, "stock not found: Car/Gone.wag, Other/Loco.eng"},
      // A wagon file is no engine file: the name with the other extension is missing.
      {"WrongKind", wagon("Loco", "Loco"), f::ConsistFault::missing_stock, "stock not found: Loco/Loco.wag"},
      {"Many", wagon("A", "a") + wagon("B", "b") + wagon("C", "c") + wagon("D", "d") + wagon("E", "e"),
       f::ConsistFault::missing_stock, "stock not found: A/a.wag, B/b.wag, C/c.wag and 2 more"},
      {"Empty", "", f::ConsistFault::no_cars, "consist has no engines or wagons"},
  };
  // The consists must be on disk before the tree is mounted below.
  for (const auto& c : cases) tree.write(std::string("TRAINS/CONSISTS/") + c.name + ".con", consist(c.cars));
  const auto vfs = mount_root(tree.root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const f::ConsistStockCheck check = f::check_consist_stock(*vfs, f::load_consist(*vfs, c.name));
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.message(), c.message);
    EXPECT_EQ(check.can_run(), c.fault == f::ConsistFault::none);
  }
  // No such file was written; the fault from loading must survive the stock check and keep the
  // requested name.
  const f::ConsistStockCheck nowhere = f::check_consist_stock(*vfs, f::load_consist(*vfs, "Nowhere"));
  EXPECT_EQ(nowhere.fault, f::ConsistFault::not_found);
  EXPECT_EQ(nowhere.message(), "consist Nowhere not found");
}
