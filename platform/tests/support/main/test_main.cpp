// The main of every test program: Google Test's, after choosing the X display. scripts/test runs
// several virtual X servers (TARVELO_TEST_DISPLAYS, e.g. ":3 :4") and CTest hands each window
// test one of them as a resource; a run without them keeps DISPLAY as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void choose_display() {
  const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");  // "id:1,slots:1"
  const char* displays = std::getenv("TARVELO_TEST_DISPLAYS");
  if (!group || !displays) return;
  const std::string text = group;
  if (text.rfind("id:", 0) != 0) return;
  const std::size_t index = std::strtoul(text.c_str() + 3, nullptr, 10);
  std::istringstream words(displays);
  std::vector<std::string> names;
  for (std::string word; words >> word;) names.push_back(word);
  if (index < names.size()) setenv("DISPLAY", names[index].c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  choose_display();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
