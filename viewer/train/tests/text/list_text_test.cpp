// The texts of the trains window's lists and of the brake log's cells.
#include "tarvelo/viewer/train/text/list_text.h"

#include <gtest/gtest.h>

#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/text/log_text.h"

namespace tarvelo::viewer {
namespace {

// The list's items in the player's language, the log's as they are.
TEST(ListText, ItemsAreJoinedByCommasAndAPathNamesItsStart) {
  const std::uint8_t before = language();
  for (const std::uint8_t shown : {std::uint8_t(0), std::uint8_t(1)}) {
    set_language(shown);
    std::string list, log;
    for (const char* item : {"horn", "bell"}) {
      append_list_item(list, item);
      append_log_item(log, item);
    }
    EXPECT_EQ(list, std::string(tr("horn")) + ", " + tr("bell"));
    EXPECT_EQ(list == "horn, bell", shown == 1) << list;
    EXPECT_EQ(log, "horn, bell");
  }
  set_language(before);
  formats::TrackPath path;
  path.name = "Demo_Main";
  EXPECT_EQ(trains_window_item_label(path), "Demo_Main");
  path.start_name = "Demo Yard";
  EXPECT_EQ(trains_window_item_label(path), "Demo_Main: Demo Yard");
}

}  // namespace
}  // namespace tarvelo::viewer
