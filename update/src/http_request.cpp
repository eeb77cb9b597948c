/*
 * Runs blocking https GETs through libcurl and turns their outcome into true, or false with a
 * short text. http_request sets up an easy handle whose callbacks share one Transfer: on_write
 * checks the status and hands chunks to the caller's sink, on_progress watches the cancel flag.
 * What the callbacks note there is weighed before libcurl's own code. http_get is the same request
 * with a sink that gathers a bounded body in memory.
 */
#include "tarvelo/update/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tarvelo::update {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kStallSeconds = 30;
constexpr long kMaxRedirects = 5;

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The global set-up has to come before the first easy handle; call_once makes threads that arrive
// together wait until it is done.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on http_request's stack for one transfer. The two flags record why a callback stopped it,
// which libcurl's result code alone does not tell.
struct Transfer {
  CURL* curl = nullptr;
  const ChunkSink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  long status = 0;
  bool refused = false;  // the sink or the cancel flag ended it
  bool bad_status = false;
};

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Asked at the first chunk, when the headers are already in; later chunks reuse the stored
  // status.
  if (t->status == 0) curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
  // Only the final answer's body reaches here; anything but 200 is not read.
  if (t->status != 200) {
    t->bad_status = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (bytes == 0) return 0;
  if ((t->cancel && t->cancel->load()) || !(*t->sink)(data, bytes)) {
    t->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// libcurl keeps calling this while no data arrives, so a stalled transfer can be cancelled too; a
// nonzero return aborts it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancel && t->cancel->load()) {
    t->refused = true;
    return 1;
  }
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string url_host(std::string_view url) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string host;
  const std::string text(url);
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) host = part;
    curl_free(part);
  }
  curl_url_cleanup(u);
  return host;
}

std::string api_host(std::string_view feed_url) { return url_host(feed_url); }

// Code 28 with "Timeout was reached." gives "Timeout was reached (28)"; a message of nothing but
// stops and blanks gives "error 28".
std::string transfer_error_text(int code, std::string_view message) {
  std::string text(message.empty() ? std::string_view(curl_easy_strerror(static_cast<CURLcode>(code)))
                                   : message);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return text + " (" + std::to_string(code) + ")";
}

bool http_request(std::string_view url, const ChunkSink& on_chunk, std::string* error,
                  const TransferOptions& options) {
  if (url.size() < 8 || url.substr(0, 8) != "https://") {
    set_error(error, "not an https address: " + std::string(url));
    return false;
  }
  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    set_error(error, transfer_error_text(CURLE_FAILED_INIT));
    return false;
  }
  CURL* c = curl.get();
  Transfer t;
  t.curl = c;
  t.sink = &on_chunk;
  t.cancel = options.cancel;
  char message[CURL_ERROR_SIZE] = {};
  const std::string text(url);

  curl_easy_setopt(c, CURLOPT_URL, text.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // CAPATH is cleared as well, or a default certificate folder would still be trusted beside the
  // given file.
  if (!options.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tarvelo-updater");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Under 1 byte a second for 30 seconds counts as a stall. The whole transfer has no time limit,
  // so a large download on a slow line can finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Without this libcurl may use signals for timeouts, which does not suit requests made on a
  // worker thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default; on_progress runs only because of this 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  // libcurl keeps the pointer without copying the list, so its owner must outlive the perform
  // call.
  std::unique_ptr<curl_slist, ListDeleter> headers;
  const std::string host = options.api_host.empty() ? api_host() : options.api_host;
  if (url_host(url) == host) {
    curl_slist* list = curl_slist_append(nullptr, "Accept: application/vnd.github+json");
    if (list) list = curl_slist_append(list, "X-GitHub-Api-Version: 2022-11-28");
    headers.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  }

  const CURLcode code = curl_easy_perform(c);
  // An empty body may never reach on_write, so the status is still 0 here and is fetched now.
  if (t.status == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  // A stop by either callback also comes back as a libcurl error, so both flags are tested before
  // the code; otherwise a cancel would read as a failed write.
  if (t.refused) {
    set_error(error, "cancelled");
    return false;
  }
  if (t.bad_status || (code == CURLE_OK && t.status != 200)) {
    set_error(error, "HTTP " + std::to_string(t.status));
    return false;
  }
  if (code != CURLE_OK) {
    set_error(error, transfer_error_text(code, message));
    return false;
  }
  return true;
}

std::optional<std::string> http_get(std::string_view url, std::string* error,
                                    const TransferOptions& options) {
  std::string body;
  bool too_large = false;
  const bool ok = http_request(
      url,
      [&body, &too_large](const char* bytes, std::size_t count) {
        // The body never exceeds the bound, so the subtraction cannot wrap; a body of exactly 8
        // MiB is accepted.
        if (count > kMaxInMemoryBody - body.size()) {
          too_large = true;
          return false;
        }
        body.append(bytes, count);
        return true;
      },
      error, options);
  // Nobody cancelled: the answer passed the bound, and the text says so.
  if (!ok && too_large && error) *error = "the answer is larger than 8 MiB";
  if (!ok) return std::nullopt;
  return body;
}

}  // namespace tarvelo::update
