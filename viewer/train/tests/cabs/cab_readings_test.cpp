// A DLL's cab record read into the cab's readings: every value where the cab looks for it, and
// the storage of the frame before taken again.
#include <gtest/gtest.h>

#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"

namespace tarvelo::viewer {
namespace {

TEST(CabReadings, ADllRecordIsReadFieldByFieldIntoTheStorageOfTheFrameBefore) {
  dllhost::UnitOutput dll;
  dll.displays.assign(3, dllhost::DisplayRecord{});
  dll.displays[2].value = 61.5f;
  dll.displays[2].state = 4;
  dll.controls.assign(2, dllhost::ControlRecord{});
  dll.controls[1] = {3, 5, 7, 9, 2.5f};  // settled, commanded, two fields unread, position
  dll.interior_lights = {0, 2};
  dll.signal_valid = true;
  dll.signal_word = -3;
  dll.signal_aspect = 6;
  dll.screens.push_back(dllhost::ScreenOutput{1, {}, {}});
  dll.texture_changes = {0, 1};

  CabReadings readings;
  read_dll_cab(dll, readings);
  ASSERT_EQ(readings.displays.size(), 3u);
  EXPECT_FLOAT_EQ(readings.displays[2].value, 61.5f);
  EXPECT_EQ(readings.displays[2].state, 4);
  EXPECT_FLOAT_EQ(readings.displays[0].value, 0.0f);
  ASSERT_EQ(readings.controls.size(), 2u);
  EXPECT_FLOAT_EQ(readings.controls[1].position, 2.5f);
  EXPECT_EQ(readings.controls[1].settled, 3);
  EXPECT_EQ(readings.controls[1].commanded, 5);
  EXPECT_EQ(readings.interior_lights, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_TRUE(readings.signal_valid);
  EXPECT_EQ(readings.signal_word, -3);
  EXPECT_EQ(readings.signal_aspect, 6);
  EXPECT_EQ(readings.screens, &dll.screens);
  EXPECT_EQ(readings.texture_changes, &dll.texture_changes);

  // The next frame's shorter record leaves nothing of this one and allocates nothing.
  const CabReadings::Display* displays = readings.displays.data();
  const CabReadings::Control* controls = readings.controls.data();
  dllhost::UnitOutput next;
  next.displays.assign(1, dllhost::DisplayRecord{});
  next.displays[0].state = 1;
  next.controls.assign(1, dllhost::ControlRecord{});
  read_dll_cab(next, readings);
  ASSERT_EQ(readings.displays.size(), 1u);
  EXPECT_EQ(readings.displays[0].state, 1);
  ASSERT_EQ(readings.controls.size(), 1u);
  EXPECT_EQ(readings.controls[0].settled, 0);
  EXPECT_TRUE(readings.interior_lights.empty());
  EXPECT_FALSE(readings.signal_valid);
  EXPECT_EQ(readings.signal_word, 0);
  EXPECT_EQ(readings.screens, &next.screens);
  EXPECT_EQ(readings.displays.data(), displays);
  EXPECT_EQ(readings.controls.data(), controls);
}

}  // namespace
}  // namespace tarvelo::viewer
