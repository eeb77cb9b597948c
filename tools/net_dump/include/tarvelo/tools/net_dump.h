#pragma once
// tarvelo-net-dump: lists a snapshot file, writes it back to compare the bytes and checks it
// against a route. Everything prints to standard output.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/snapshot.h"

namespace tarvelo::tools {

inline constexpr int kNetDumpFailed = 1;
inline constexpr int kNetDumpUsage = 2;
// Lists nested deeper than this are not opened.
inline constexpr unsigned kMaxTreeDepth = 32;

// The packages as they lie in the bytes, opening junction and signal lists.
void print_message_tree(net::ByteView bytes, std::uint16_t parent, unsigned depth);
void print_snapshot(const net::Snapshot& snapshot);
std::string player_name(const net::PlayerRecord& record);

// Prints one summary and its first ten problems; adds the problems to the total.
void report_fit(std::uint32_t& total, const std::vector<std::string>& problems, const char* label,
                std::uint64_t fit);
// The number of problems, or 1 when the route cannot be checked at all.
std::uint32_t check_snapshot_route(const net::Snapshot& snapshot, const std::filesystem::path& root,
                                   const std::string& route);

// The whole program: the exit code.
int run_net_dump(const std::vector<std::string>& args);

}  // namespace tarvelo::tools
