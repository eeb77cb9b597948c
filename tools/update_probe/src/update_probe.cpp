/*
 * Turns each request line into a call on the updater library and its result into one line of text,
 * so that a script can drive the library. The loop at the end reads a line, drops a trailing
 * carriage return and hands it to the dispatcher, which chooses by the first word and, for many
 * verbs, by the number of words. Nothing is kept in memory between requests; what one leaves for
 * the next is on disk. Verbs that count words cannot take a path with spaces, while json, release,
 * version and sha256 take the rest of the line whole.
 */
#include "tarvelo/tools/update_probe.h"

#include "tarvelo/update/download.h"
#include "tarvelo/update/http.h"
#include "tarvelo/update/install.h"
#include "tarvelo/update/json.h"
#include "tarvelo/update/release.h"
#include "tarvelo/update/updater.h"
#include "tarvelo/update/version.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tarvelo::tools {

namespace fs = std::filesystem;
using namespace tarvelo::update;

namespace {

// The casts to unsigned char matter where char is signed: byte 0xe9 would otherwise be negative
// and index before the table. With them it gives "e9".
std::string hex_of(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// An odd number of digits gives nothing, while empty input gives an empty string, which is a valid
// result.
std::optional<std::string> bytes_of_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(std::string(hex.substr(i, 2)).c_str(), "%2x", &value) != 1) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

// Writes a value recursively on one line. Strings and member names go out as hex, so a line break,
// comma or brace inside them cannot be taken for the format's own. Members keep their stored order
// and repeated names are all written.
std::string dump(const JsonValue& v) {
  switch (v.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return v.flag ? "true" : "false";
    case JsonKind::number: {
      char text[64];
      // 17 significant digits are enough to tell any two doubles apart, so 0.1 shows as
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", v.number);
      return text;
    }
    case JsonKind::string:
      return "s:" + hex_of(v.text);
    case JsonKind::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + dump(v.items[i]);
      return out + "]";
    }
    case JsonKind::object: {
      std::string out = "{";
      for (std::size_t i = 0; i < v.members.size(); ++i)
        out += (i ? "," : "") + hex_of(v.members[i].first) + "=" + dump(v.members[i].second);
      return out + "}";
    }
  }
  return "null";
}

// The buffer has room for the largest digest OpenSSL knows; `length` comes back as 32 for SHA-256,
// which makes 64 hex digits.
std::string sha256_of(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex_of(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// The verb itself is word 0, so a request with two arguments has size 3 in the checks below.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TransferOptions options_from_settings() {
  const UpdateSource source = update_source_from_settings();
  TransferOptions o;
  o.ca_file = source.ca_file;
  // An empty feed address in the settings falls back to the built-in one, so the API host is taken
  // from whichever address is in force.
  o.api_host = api_host(source.feed_url.empty() ? release_check_url : std::string_view(source.feed_url));
  return o;
}

// A file that cannot be opened reads as an empty document, so its error text comes from the
// parser.
std::string answer_release(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto r = parse_release(document, &error);
  if (!r) return "error " + error;
  return "release " + r->tag + "|" + r->page + "|" + r->asset_name + "|" + r->download_url + "|" +
         std::to_string(r->size) + "|" + r->sha256 + "|" + r->sha256_url + " summary " + r->whats_new;
}

std::string answer_update(const std::vector<std::string>& w) {
  if (w.size() != 5 && !(w.size() == 7 && w[5] == "cancel")) return "error unknown request";
  // 0 stands for no cancelling, so "cancel 0" runs like a request without the last two words.
  const std::uint64_t cancel_at = w.size() == 7 ? std::stoull(w[6]) : 0;
  Updater updater;
  updater.start_check(w[1]);
  while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The install starts only when the check found a release; otherwise the check's own final state
  // is reported.
  if (updater.state().state == UpdateState::available) {
    updater.start_install(w[2], w[3], w[4]);
    while (updater.busy()) {
      // The count is polled every 2 ms, so the download may run somewhat past the asked number of
      // bytes before the flag is set.
      if (cancel_at != 0 && updater.received().load() >= cancel_at) updater.cancel() = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The worker is joined before the snapshot, so the state reported is its last one.
  updater.join_worker();
  const UpdaterSnapshot s = updater.state();
  return "state " + std::string(state_name(s.state)) + " received " + std::to_string(s.received) + " total " +
         std::to_string(s.total) + " message " + s.message + " detail " + s.detail;
}

}  // namespace

// A verb with the wrong number of words falls through its test to the last line: "newer 1.0"
// answers "error unknown request".
std::string answer_update_request(const std::string& line) {
  const auto space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  const std::vector<std::string> w = words_of(line);
  if (verb == "json") {
    const auto bytes = bytes_of_hex(rest);
    // Bad hex and bad JSON give the same answer. The document travels as hex because it may
    // contain line breaks.
    const auto v = bytes ? parse_json_document(*bytes) : std::nullopt;
    return v ? "json ok " + dump(*v) : "json fail";
  }
  if (verb == "release") return answer_release(rest);
  if (verb == "version") {
    const auto v = parse_version(rest);
    if (!v) return "version none";
    return "version " + std::to_string(v->major) + " " + std::to_string(v->minor) + " " +
           std::to_string(v->patch);
  }
  if (verb == "newer" && w.size() == 3) return std::string("newer ") + (is_newer(w[1], w[2]) ? "1" : "0");
  if (verb == "get" && w.size() == 2) {
    std::string error;
    const auto body = http_get(w[1], &error, options_from_settings());
    if (!body) return "error " + error;
    return "get " + std::to_string(body->size()) + " " + sha256_of(*body);
  }
  if (verb == "download" && w.size() == 3) {
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> cancel{false};
    std::string error;
    if (download(w[1], w[2], received, cancel, &error, options_from_settings()))
      return "download ok " + std::to_string(received.load());
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at the target also counts as left
    // behind. The error code keeps the query from throwing.
    return "error " + error + " left " + (fs::exists(fs::symlink_status(w[2], ec)) ? "1" : "0");
  }
  if (verb == "sha256" && !rest.empty()) {
    const std::string hex = sha256_file(rest);
    return hex.empty() ? "sha256 empty" : "sha256 " + hex;
  }
  if (verb == "install" && w.size() == 4) {
    std::string error;
    return install_archive(w[1], w[2], w[3], &error) ? "installed" : "error " + error;
  }
  if (verb == "cleanup" && w.size() == 2) {
    // The call's outcome is not reported; the answer is ok even when the list does not exist.
    remove_old_files(w[1]);
    return "ok";
  }
  if (verb == "source" && w.size() == 2)
    return std::string("source ") + (is_source_build_folder(w[1]) ? "1" : "0");
  if (verb == "writable" && w.size() == 2)
    return std::string("writable ") + (folder_is_writable(w[1]) ? "1" : "0");
  if (verb == "update") return answer_update(w);
  return "error unknown request";
}

int run_update_probe(std::istream& in, std::ostream& out) {
  // An empty line gets an answer too, which keeps requests and answers in step. std::endl flushes
  // each answer, as the other side may wait for it before sending more.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << answer_update_request(line) << std::endl;
  }
  return 0;
}

}  // namespace tarvelo::tools
