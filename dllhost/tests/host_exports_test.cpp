// The RTS callbacks are dynamic symbols of the host program tarvelo-dllhost32.exe.so, where the
// Linux stand-ins look them up by name (Windows DLLs find them as its Windows exports).

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

namespace {

TEST(HostExports, TheElevenCallbacksAreDynamicSymbolsOfTheProgram) {
  const auto listing = tarvelo::test_support::output(
      "nm -D --defined-only " +
      tarvelo::test_support::quote(tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM) + ".exe.so"));
  ASSERT_EQ(listing.code, 0);
  std::set<std::string> functions;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string address, type, name;
    if (words >> address >> type >> name && type == "T" && name.rfind("_RTS", 0) == 0) functions.insert(name);
  }
  const std::set<std::string> expected = {
      "_RTSGetCabObject",        "_RTSGetCabObjectByName", "_RTSGetInteger", "_RTSGetLocoObject",
      "_RTSGetLocoObjectByName", "_RTSGetNamedInteger",    "_RTSGetObject",  "_RTSGetObjectByName",
      "_RTSGetTrackItems",       "_RTSIsSMSTriggerOn",     "_RTSSetIntegerG"};
  EXPECT_EQ(functions, expected) << listing.out;
}

}  // namespace
