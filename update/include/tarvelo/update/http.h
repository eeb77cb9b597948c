#pragma once
// HTTPS GET over libcurl, one easy handle per request: https only (redirects too, at most 5), the
// peer and its host always verified, the body streamed to a callback.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::update {

// The project's latest-release document on the code-hosting service's releases interface.
inline constexpr std::string_view release_check_url =
    "https://api.github.com/repos/tarvelo/tarvelo/releases/latest";

struct TransferOptions {
  // A PEM file of certificates trusted in place of the system's store; empty: the system's.
  std::string ca_file;
  // Requests to this host carry the releases interface's headers; empty: the host of release_check_url.
  std::string api_host;
  // Set from another thread: the transfer ends at its next progress report, even when stalled.
  const std::atomic<bool>* cancel = nullptr;
};

// The host of an absolute URL, or an empty text.
std::string url_host(std::string_view url);
// The host whose requests carry the interface's headers: that of the feed in use.
std::string api_host(std::string_view feed_url = release_check_url);

using ChunkSink = std::function<bool(const char* bytes, std::size_t count)>;

// True when the whole body of a 200 answer reached `on_chunk`; else false with the error set. A
// false answer of `on_chunk` ends the transfer with "cancelled".
bool http_request(std::string_view url, const ChunkSink& on_chunk, std::string* error,
                  const TransferOptions& options = {});

// The whole body, at most 8 MiB; a longer one fails with "the answer is larger than 8 MiB".
std::optional<std::string> http_get(std::string_view url, std::string* error,
                                    const TransferOptions& options = {});

// libcurl's message without trailing line ends, blanks and full stops, then the code: "TEXT (CODE)".
std::string transfer_error_text(int code, std::string_view message = {});

inline constexpr std::size_t kMaxInMemoryBody = 8u * 1024 * 1024;

}  // namespace tarvelo::update
