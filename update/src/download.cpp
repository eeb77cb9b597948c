/*
 * Streams an https body through http_request into a newly made file, adding each written chunk to
 * an atomic counter that can be read meanwhile. Success takes both a complete 200 answer and a
 * flushed close; after any other end the file is removed again.
 */
#include "tarvelo/update/download.h"

#include "exclusive_file.h"

#include <unistd.h>

namespace tarvelo::update {

namespace {

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool download(std::string_view url, const std::filesystem::path& destination,
              std::atomic<std::uint64_t>& received, const std::atomic<bool>& cancel, std::string* error,
              const TransferOptions& options, std::uint64_t max_bytes) {
  received = 0;
  // Refused before anything is made, so a bad address leaves no empty file behind.
  if (url.size() < 8 || url.substr(0, 8) != "https://") {
    set_error(error, "not an https address: " + std::string(url));
    return false;
  }
  const std::string cannot_write = "cannot write " + destination.string();
  ExclusiveFile file = ExclusiveFile::create(destination);
  if (!file.ok()) {
    set_error(error, cannot_write);
    return false;
  }
  bool write_failed = false;
  bool too_large = false;
  std::uint64_t written = 0;
  TransferOptions transfer = options;
  transfer.cancel = &cancel;
  const bool fetched = http_request(
      url,
      [&](const char* bytes, std::size_t count) {
        if (cancel.load()) return false;
        // Written never passes max_bytes, so the subtraction cannot wrap: with a limit of 100 and
        // 90 written, a chunk of 10 still fits and one of 11 ends the transfer.
        if (count > max_bytes - written) {
          too_large = true;
          return false;
        }
        if (!file.write_all(bytes, count)) {
          write_failed = true;
          return false;
        }
        written += count;
        received.fetch_add(count);
        return true;
      },
      error, transfer);
  const bool closed = file.close();
  bool ok = fetched && closed;
  // http_request reports every refusal of the sink as "cancelled"; the flags put the real cause in
  // its place, and a true cancel keeps that text.
  if (!fetched && too_large) set_error(error, "the download is larger than the release says");
  if (!fetched && write_failed) set_error(error, cannot_write);
  if (fetched && !closed) set_error(error, cannot_write);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(destination, ec);
  }
  return ok;
}

}  // namespace tarvelo::update
