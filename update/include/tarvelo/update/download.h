#pragma once
// Fetching a release's archive to disk, and the SHA-256 of a file.

#include "tarvelo/update/http.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::update {

// Without a size from the release, a download stops at this many bytes.
inline constexpr std::uint64_t kMaxUnknownDownload = 1ull << 30;

// Streams the URL into `destination` (made anew, never through a link), counting into `received`.
// A body that passes `max_bytes` ends the download. On failure no file is left at the destination.
bool download(std::string_view url, const std::filesystem::path& destination,
              std::atomic<std::uint64_t>& received, const std::atomic<bool>& cancel, std::string* error,
              const TransferOptions& options = {}, std::uint64_t max_bytes = kMaxUnknownDownload);

// 64 lower-case hexadecimal digits, or an empty text when the file cannot be read or hashed.
std::string sha256_file(const std::filesystem::path& path);

}  // namespace tarvelo::update
