// The HTTPS GET against a local server with a certificate made for the run: verification, the
// https rule, the interface's headers, status codes and the in-memory cap.
#include "release_fixture.h"
#include "tarvelo/update/download.h"
#include "tarvelo/update/http.h"

#include <gtest/gtest.h>

namespace {

using tarvelo::update::http_get;
using tarvelo::update::TransferOptions;
using tarvelo::update_tests::ReleaseServer;

// One server and its certificate serve the whole suite. Its request log is shared as well, so a
// test that reads the log clears it first.
class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ReleaseServer();
    ASSERT_TRUE(server_->ok());
    // The two sides of the limit: "eight" is exactly as long as a body may be, "over" one byte
    // longer.
    const std::string eight(tarvelo::update::kMaxInMemoryBody, 'x');
    server_->put("eight", eight);
    server_->put("over", eight + "x");
    // "/to-https" redirects to a relative address and so stays on HTTPS; "/to-http" leaves it and
    // must fail for the protocol, and "/loop" points to itself until the redirect limit ends it.
    server_->set_routes(R"({
      "/feed": {"body": "hello"},
      "/fail": {"status": 500, "body": "oops"},
      "/eight": {"file": "eight"},
      "/over": {"file": "over"},
      "/to-https": {"status": 302, "location": "/feed"},
      "/to-http": {"status": 302, "location": "http://127.0.0.1:1/feed"},
      "/loop": {"status": 302, "location": "/loop"}
    })");
  }
  static void TearDownTestSuite() { delete server_; }

  // The run's certificate is self-signed, so verification succeeds only with it named as the CA
  // file. The host matches the server's, which brings the interface's headers along.
  static TransferOptions trusted() {
    TransferOptions o;
    o.ca_file = server_->cert().string();
    o.api_host = "127.0.0.1";
    return o;
  }
  static ReleaseServer* server_;
};
ReleaseServer* Https::server_ = nullptr;

TEST_F(Https, GetsBodiesOnlyFromAVerifiedHttpsPeer) {
  struct Case {
    std::string url;
    bool trust;
    std::string expected;  // the body, or "error: TEXT" (a prefix of it)
  };
  const Case cases[] = {
      {"/feed", true, "hello"},
      {"/to-https", true, "hello"},
      {"/fail", true, "error: HTTP 500"},
      {"/missing", true, "error: HTTP 404"},
      {"/over", true, "error: the answer is larger than 8 MiB"},
      {"/feed", false, "error: SSL certificate problem: self-signed certificate (60)"},
      {"/to-http", true, "error: Protocol \"http\" not supported"},
      {"/loop", true, "error: Maximum (5) redirects followed (47)"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Default options name no CA file, so the same "/feed" that passes with trust fails its
    // certificate check without it.
    TransferOptions options = c.trust ? trusted() : TransferOptions{};
    const auto body = http_get(server_->url(c.url), &error, options);
    if (c.expected.starts_with("error: ")) {
      EXPECT_FALSE(body.has_value()) << c.url;
      // Dropping seven characters removes "error: ", so "error: HTTP 500" asks for a message that
      // begins with "HTTP 500".
      EXPECT_TRUE(error.starts_with(c.expected.substr(7))) << c.url << ": " << error;
    } else {
      ASSERT_TRUE(body.has_value()) << c.url << ": " << error;
      EXPECT_EQ(*body, c.expected);
    }
  }
  std::string error;
  const auto eight = http_get(server_->url("/eight"), &error, trusted());
  ASSERT_TRUE(eight.has_value()) << error;
  EXPECT_EQ(eight->size(), tarvelo::update::kMaxInMemoryBody);
}

TEST_F(Https, RefusesPlainAddressesBeforeAnyRequest) {
  server_->forget_requests();
  for (const std::string url : {"http://127.0.0.1/feed", "HTTPS://127.0.0.1/feed", "https:/", ""}) {
    std::string error;
    EXPECT_FALSE(http_get(url, &error, trusted()).has_value());
    EXPECT_EQ(error, "not an https address: " + url);
  }
  // The download follows the same rule and must refuse before it creates the target file.
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> cancel{false};
  std::string error;
  const auto dest = server_->folder() / "plain.zip";
  EXPECT_FALSE(tarvelo::update::download("http://127.0.0.1/feed", dest, received, cancel, &error, trusted()));
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_EQ(server_->requests(), "");
}

TEST_F(Https, CarriesTheInterfaceHeadersOnlyToItsHost) {
  server_->forget_requests();
  std::string error;
  ASSERT_TRUE(http_get(server_->url("/feed"), &error, trusted()).has_value()) << error;
  // Both requests go to the same server; only the host that counts as the interface's differs.
  TransferOptions other = trusted();
  other.api_host = "api.example.org";
  ASSERT_TRUE(http_get(server_->url("/feed"), &error, other).has_value()) << error;
  const std::string log = server_->requests();
  // The log has a line per request. With no line break, npos + 1 is 0, the first part is empty and
  // the checks below fail.
  const auto second = log.find('\n') + 1;
  const std::string first_request = log.substr(0, second);
  const std::string second_request = log.substr(second);
  EXPECT_NE(first_request.find(R"("User-Agent": "Tarvelo-updater")"), std::string::npos) << first_request;
  EXPECT_NE(first_request.find(R"("Accept": "application/vnd.github+json")"), std::string::npos);
  EXPECT_NE(first_request.find(R"("X-GitHub-Api-Version": "2022-11-28")"), std::string::npos);
  EXPECT_NE(second_request.find(R"("User-Agent": "Tarvelo-updater")"), std::string::npos);
  EXPECT_EQ(second_request.find("X-GitHub-Api-Version"), std::string::npos) << second_request;
}

}  // namespace
