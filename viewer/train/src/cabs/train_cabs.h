#pragma once
// The cabs of the player's train as the view holds them: the driven car's, the second cab the
// engineer views in another car of it, and the cabs of the other cars as they were left, by car
// id, so that a cab gone back to keeps its doors and switches.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainCabs {
 public:
  // The driven car of the player's train and its cab; -1 and null while he drives none.
  CabView* driven() const { return driven_.get(); }
  std::int64_t driven_car() const { return driven_car_; }
  // The car whose cab the engineer views (-1 none) and that cab when it is not the driven one.
  std::int64_t viewed_car() const { return viewed_car_; }
  CabView* second() const { return second_.get(); }

  // The cabs kept by car id.
  CabView* kept(std::uint32_t id) const;
  const std::map<std::uint32_t, std::unique_ptr<CabView>>& kept_cabs() const { return kept_; }
  // Null when none was kept for the car.
  std::unique_ptr<CabView> take_kept(std::uint32_t id);
  CabView* keep(std::uint32_t id, std::unique_ptr<CabView> cab);
  void forget_kept(std::uint32_t id) { kept_.erase(id); }

  // `cab` of the player's car `car` is driven; none (and no car) for a null cab. The second cab
  // goes and the engineer views the driven one.
  void drive(std::unique_ptr<CabView> cab, std::int64_t car);
  // The driven cab stands for car `car` after a change of the train's cars.
  void move_driven_to(std::int64_t car) { driven_car_ = car; }
  // The driven and the second cab go, the kept ones with them when `kept_too`.
  void forget(bool kept_too);
  // The engineer views car `car`, through the second cab or the driven one; the second cab stays.
  void view_car(std::int64_t car) { viewed_car_ = car; }
  // The engineer views the driven car; the second cab goes without being kept.
  void view_driven();
  // The second cab, if any, goes back among the kept ones under its car's id, unless it is the
  // driven car's.
  void put_back_second(const TrainModel& trains);
  // `cab` becomes the second cab, for car `car`.
  void view_second(std::unique_ptr<CabView> cab, std::int64_t car);
  // The second cab becomes the driven one for car `car`; the driven one before goes back among
  // the kept ones under its car's id, and the engineer views `car`.
  void drive_second(const TrainModel& trains, std::int64_t car);

  // The name of the train the player last took to drive; empty once he left it.
  const std::string& driven_train_name() const { return driven_train_name_; }
  void set_driven_train_name(std::string name) { driven_train_name_ = std::move(name); }

  // The seams by which tests give the driven car a cab of their own or take it away, or mark cars
  // as driven and viewed; the view never calls them.
  void set_driven_for_tests(std::unique_ptr<CabView> cab) { driven_ = std::move(cab); }
  std::unique_ptr<CabView> take_driven_for_tests() { return std::move(driven_); }
  void set_driven_car_for_tests(std::int64_t car) { driven_car_ = car; }
  void set_viewed_car_for_tests(std::int64_t car) { viewed_car_ = car; }

 private:
  std::unique_ptr<CabView> driven_;
  std::int64_t driven_car_ = -1;
  std::string driven_train_name_;
  std::unique_ptr<CabView> second_;
  std::int64_t viewed_car_ = -1;
  std::map<std::uint32_t, std::unique_ptr<CabView>> kept_;
};

}  // namespace tarvelo::viewer
