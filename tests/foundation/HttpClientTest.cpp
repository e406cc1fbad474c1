/*
 * Checks the HTTP client against a TLS server on this machine, so no test needs the internet. The
 * fixture adds its routes and then starts the server; the tests ask it with its own CA file,
 * without one, or with chosen places to search for certificates. An answer such as 404 keeps its
 * status and body and leaves the error empty, while a request that fails before any answer gives
 * status 0 and an error text.
 */
#include "foundation/HttpClient.h"

#include "LoopbackHttpsServer.h"
#include "fixtures/ScopedVariable.h"
#include "fixtures/SilentPort.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using korvid::test::LoopbackHttpsServer;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.routes().Get("/document", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"version\":\"1.0.6\"}", "application/json");
        });
        server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server.start();
    }

    LoopbackHttpsServer server;
};

TEST_F(HttpClientTest, ReturnsStatusAndBodyOfAnAnswer) {
    HttpClient client(server.caFile());

    HttpClient::Response ok = client.get(server.host() + "/document", 3000ms);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "{\"version\":\"1.0.6\"}");
    EXPECT_EQ(ok.error, "");

    HttpClient::Response missing = client.get(server.host() + "/missing", 3000ms);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "not here");
    EXPECT_EQ(missing.error, "");
}

// The same address answers 200 when the client is given the server's CA file, so the missing trust
// is what fails here.
TEST_F(HttpClientTest, RefusesACertificateItDoesNotTrust) {
    HttpClient::Response response = HttpClient().get(server.host() + "/document", 3000ms);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "");
    EXPECT_NE(response.error, "");
}

// The TLS library is linked in statically and trusts only what the client finds on this system.
TEST_F(HttpClientTest, TrustsTheFirstCertificatesFoundOfItsVariablesAndWellKnownPlaces) {
    const std::filesystem::path missing = "/nonexistent/korvid-test-ca.pem";
    const std::string ca = server.caFile().string();
    struct Case {
        const char* name;
        std::optional<std::string> certFile;
        // Searched in order. In the second case the first place does not exist, so the client must
        // go on to the next.
        std::vector<std::filesystem::path> places;
        long status;
        std::string error;
    };
    const Case cases[] = {
        {"SSL_CERT_FILE", ca, {}, 200, ""},
        {"first well-known place that exists", missing.string(), {missing, ca}, 200, ""},
        {"none",
         missing.string(),
         {missing},
         0,
         "no trusted certificates found (looked at SSL_CERT_FILE, SSL_CERT_DIR, " + missing.string() + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set before the client is made. The directory is a missing path in
        // each case, so the system's own certificates cannot decide the result.
        korvid::test::ScopedVariable certFile("SSL_CERT_FILE", c.certFile);
        korvid::test::ScopedVariable certDir("SSL_CERT_DIR", missing.string());
        HttpClient::Response response = HttpClient({}, c.places).get(server.host() + "/document", 3000ms);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
    }
}

// The empty body shows that nothing of the local file came back.
TEST_F(HttpClientTest, RefusesSchemesOtherThanHttp) {
    HttpClient::Response response = HttpClient().get("file:///etc/hostname", 3000ms);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "");
    EXPECT_NE(response.error, "");
}

TEST(HttpClientFailureTest, GivesStatusZeroWhenNoAnswerArrives) {
    // Optional so that the test can close the port halfway. While it is open nothing answers and
    // the 200 ms run out; after the reset the same port refuses the connection.
    std::optional<korvid::test::SilentPort> silent(std::in_place);
    // Kept in a variable because the object is gone when the second request needs the number.
    const int closedPort = silent->port();
    HttpClient::Response timedOut = HttpClient().get("https://127.0.0.1:" + std::to_string(closedPort) + "/", 200ms);
    EXPECT_EQ(timedOut.status, 0);
    EXPECT_NE(timedOut.error, "");

    silent.reset();
    HttpClient::Response refused = HttpClient().get("https://127.0.0.1:" + std::to_string(closedPort) + "/", 3000ms);
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error, "");
}

} // namespace
