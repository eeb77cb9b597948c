#pragma once
// The side of a world tile in metres, for positions given as a tile and a place in it.

namespace tarvelo::server {

inline constexpr double kTile = 2048.0;

}  // namespace tarvelo::server
