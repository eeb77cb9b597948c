#pragma once
// Many simulated players on 127.0.0.1 in one process: each logs in, takes the world once the
// dispatcher gave it a train, then drives that train back and forth as the play client reports
// it: train_pos every 1.5 s, sound_values every 0.2 s (a running car's sounds change all the
// time), player_pos every 0.25 s (the camera moves with the train). Every train_pos that a
// player gets is matched with the time its driver sent it: the delay of the others' positions.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvelo::bench {

// Figures since the last take.
struct SwarmCounts {
  std::uint64_t sent = 0;       // packages the players sent
  std::uint64_t received = 0;   // packages they got
  std::uint64_t positions = 0;  // train_pos of another player's train matched with its sending
  std::uint64_t unmatched = 0;  // train_pos that no recent sending explains
  double worst_delay_ms = 0;    // the longest time from a driver's train_pos to another player
  double worst_late_ms = 0;     // the longest a player's send step came after its time
};

class LoadSwarm {
 public:
  // Half the players' cameras stand by the line (they hear every train's sounds), the other half
  // each far from everything.
  explicit LoadSwarm(int players);
  ~LoadSwarm();
  LoadSwarm(const LoadSwarm&) = delete;
  LoadSwarm& operator=(const LoadSwarm&) = delete;

  // Connects and logs in the players "p0", "p1", ... one after another.
  bool log_in(std::uint16_t port, std::string& error);
  // Each player waits for its train_assign, asks for the world and takes its train's position
  // from it.
  bool take_worlds(std::string& error);
  // Starts driving on that many threads.
  void drive(int threads);
  SwarmCounts take_counts();
  // The player stops reading and sending, as a hung simulator does; its socket stays open.
  void stall(int player);
  // Players whose connection the server closed.
  int closed() const;
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::bench
