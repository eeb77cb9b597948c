#pragma once
// The follow camera's choice: whether it rides behind a train (V, the trains window), and which
// one the player chose to follow, else his own.

#include <cstdint>
#include <optional>

namespace tarvelo::viewer {

class TrainFollowing {
 public:
  bool camera_follows() const { return camera_follows_; }
  // The train chosen; none for the player's own.
  const std::optional<std::uint64_t>& train() const { return train_; }

  // The camera rides behind train `id` from now on.
  void follow(std::uint64_t id) {
    train_ = id;
    camera_follows_ = true;
  }
  void set_camera_follows(bool on) { camera_follows_ = on; }
  void toggle_camera() { camera_follows_ = !camera_follows_; }
  // The choice goes back to the player's own train: always, or when it was train `id`.
  void forget_train() { train_.reset(); }
  void forget_train(std::uint64_t id) {
    if (train_ == id) train_.reset();
  }

  // The seam by which tests and the probe choose the train without moving the camera; the view
  // never calls it.
  void set_train_for_tests(std::optional<std::uint64_t> id) { train_ = id; }

 private:
  bool camera_follows_ = true;
  std::optional<std::uint64_t> train_;
};

}  // namespace tarvelo::viewer
