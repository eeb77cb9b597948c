/*
 * Checks that a train's front distance is the sum of its car lengths until its position has car
 * entries, and that UTF-16 text becomes UTF-8.
 */
#include <gtest/gtest.h>

#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {
namespace {

TrainCar car_of_length(float length) {
  TrainCar car;
  car.length = length;
  return car;
}

TEST(NetRecords, FrontDistanceFromCarsOrFromTheFirstCarEntry) {
  TrainRecord train;
  EXPECT_EQ(train_front_distance(train), 0.0);
  train.cars = {car_of_length(20.0f), car_of_length(15.0f)};
  EXPECT_DOUBLE_EQ(train_front_distance(train), 35.0);
  train.position = TrainPosition{};
  EXPECT_DOUBLE_EQ(train_front_distance(train), 35.0);  // a position without car entries
  train.position->cars = {CarPosition{25.5, 0.0f, 0.0f}, CarPosition{8.0, 0.0f, 0.0f}};
  // The first entry's 25.5 plus half of that car's 20 m.
  EXPECT_DOUBLE_EQ(train_front_distance(train), 35.5);
}

TEST(NetRecords, Utf16ToUtf8IsCoresConversion) {
  // Half a surrogate pair stands for no character and becomes U+FFFD.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(u"\u0416"), "\xD0\x96");
}

}  // namespace
}  // namespace tarvelo::net
