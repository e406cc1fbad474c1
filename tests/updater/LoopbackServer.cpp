/*
 * Serves canned HTTP or HTTPS replies to updater tests over loopback and makes the certificates
 * the HTTPS variant needs. A test stores replies by path; the server's threads count each request,
 * copy the stored reply and turn it into a plain, cut-short, stalled, trickled or endless body.
 * The reply and count maps are shared between test and server threads, so both are touched only
 * under the mutex. Bodies are produced by callbacks that run after the handler has returned, so
 * they own what they read or use the server object, which outlives its listening thread.
 */
#include "LoopbackServer.h"

#include "fixtures/ListeningThread.h"
#include "fixtures/ServerSocket.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace updater::test {
namespace {

// The tool's output is discarded, so the exception carries the whole command to show which step
// failed.
void runCertificateStep(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("certificate step failed: " + command);
    }
}

// With -x509 the certificate is self-signed in one step, and -nodes leaves the key unencrypted so
// that no passphrase prompt can block the run. The name "ca" gives ca.key and ca.pem.
void makeAuthority(const std::filesystem::path& folder, const std::string& name) {
    runCertificateStep(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Korvid " + name +
        "' -keyout '" + (folder / (name + ".key")).string() + "' -out '" + (folder / (name + ".pem")).string() + "'");
}

} // namespace

// The order matters: signing reads the authority's key and certificate, the extension file and the
// request, so all of them must exist by the last step.
TestCertificates::TestCertificates() {
    const auto& dir = folder.path();
    makeAuthority(dir, "ca");
    // This authority signs nothing here, so a client that trusts only it has no chain to the
    // server certificate.
    makeAuthority(dir, "other-ca");
    writeFile(dir / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    runCertificateStep(
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout '" +
        keyFile().string() + "' -out '" + (dir / "server.csr").string() + "'");
    runCertificateStep("openssl x509 -req -days 2 -in '" + (dir / "server.csr").string() + "' -CA '" +
                       caFile().string() + "' -CAkey '" + (dir / "ca.key").string() + "' -CAcreateserial -extfile '" +
                       (dir / "server.ext").string() + "' -out '" + certificateFile().string() + "'");
}

LoopbackServer::LoopbackServer() : server(std::make_unique<httplib::Server>()), scheme("http") {
    start();
}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
LoopbackServer::LoopbackServer(const TestCertificates& certificates)
    : server(
          std::make_unique<httplib::SSLServer>(certificates.certificateFile().c_str(), certificates.keyFile().c_str())),
      scheme("https") {
    // A bad certificate or key doesn't make the SSLServer constructor throw; it only shows here.
    // Checking before start() means no thread is running yet when this throws.
    if (!server->is_valid()) {
        throw std::runtime_error("the test HTTPS server did not accept its certificate");
    }
    start();
}
#endif

// Replaces an earlier reply for the same path. A request already being answered keeps the copy it
// took.
void LoopbackServer::reply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex);
    replies[path] = std::move(reply);
}

// Requests that got a 404 count too, since answer() counts before it looks for a reply.
int LoopbackServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex);
    const auto found = counts.find(path);
    return found == counts.end() ? 0 : found->second;
}

// The first matching shape wins: trickled or endless, then cut short, then plain, then stalled or
// chunked. A declared length no longer than the body has no effect outside the endless case.
void LoopbackServer::answer(const httplib::Request& request, httplib::Response& response) {
    Reply reply;
    {
        // The lock covers just the count and the copy, so a test can change replies while a
        // response is being built from the old one.
        std::lock_guard lock(mutex);
        ++counts[request.path];
        const auto found = replies.find(request.path);
        if (found == replies.end()) {
            response.status = 404;
            return;
        }
        reply = found->second;
    }
    response.status = reply.status;
    if (!reply.location.empty()) {
        response.set_header("Location", reply.location);
    }
    if (reply.trickleBytesPerSecond > 0 || reply.endless) {
        answerSlowly(reply, response);
        return;
    }
    if (reply.declaredLength > reply.body.size()) {
        // The provider outlives this call, so it shares ownership of the body instead of referring
        // to the local reply.
        auto body = std::make_shared<std::string>(reply.body);
        // Refusing to go on past the body closes the connection before the length declared.
        response.set_content_provider(
            reply.declaredLength, reply.contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
                return offset < body->size() && sink.write(body->data() + offset, body->size() - offset);
            });
        return;
    }
    if (!reply.withoutLength && reply.stallBeforeBody.count() == 0) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    auto body = std::make_shared<std::string>(reply.body);
    // The flag is shared because the callback gets copied into the response; all copies must agree
    // that the silence has already happened.
    auto stalled = std::make_shared<bool>(false);
    const auto stall = reply.stallBeforeBody;
    const std::size_t stallAt = reply.stallAt;
    const bool chunked = reply.withoutLength;
    auto provide = [body, stalled, stall, stallAt, chunked](size_t offset, httplib::DataSink& sink) {
        if (offset >= stallAt && !*stalled && stall.count() > 0) {
            *stalled = true;
            std::this_thread::sleep_for(stall);
        }
        // Chunks stop exactly at stallAt so that the silence falls there. A 10000-byte body with
        // stallAt 5000 goes out as 4096 and 904 bytes, then the pause, then 4096 and 904.
        const size_t end = offset < stallAt ? stallAt : body->size();
        const size_t chunk = std::min<size_t>(4096, end - offset);
        if (chunk > 0) {
            sink.write(body->data() + offset, chunk);
        }
        // Only a chunked answer has an end to announce; a sized one ends with its length.
        if (chunked && offset + chunk >= body->size()) {
            sink.done();
        }
        return true;
    };
    if (reply.withoutLength) {
        response.set_chunked_content_provider(reply.contentType, provide);
    } else {
        response.set_content_provider(
            body->size(), reply.contentType,
            [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    }
}

void LoopbackServer::answerSlowly(const Reply& reply, httplib::Response& response) {
    auto body = std::make_shared<std::string>(reply.endless ? std::string(64 * 1024, ' ') : reply.body);
    if (reply.endless && reply.declaredLength > 0) {
        // The block of spaces is resent until the declared length is reached; length is what
        // remains, so the last write can't overshoot it.
        response.set_content_provider(reply.declaredLength, reply.contentType,
                                      [this, body](size_t, size_t length, httplib::DataSink& sink) {
                                          return !stopping && sink.write(body->data(), std::min(length, body->size()));
                                      });
        return;
    }
    const auto rate = static_cast<std::size_t>(reply.trickleBytesPerSecond);
    const bool endless = reply.endless;
    response.set_chunked_content_provider(
        reply.contentType, [this, body, rate, endless](size_t offset, httplib::DataSink& sink) {
            if (stopping) {
                return false;
            }
            if (endless) {
                // Blocks of 64 KiB reach the 512 MiB limit after 8192 writes.
                if (offset >= endlessLimit) {
                    sink.done();
                    return true;
                }
                return sink.write(body->data(), body->size());
            }
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            // At a rate of 10, a 25-byte body goes out as 10, 10 and 5 bytes, each followed by
            // about a second's wait; the next call finds offset 25 and ends the body.
            if (!sink.write(body->data() + offset, std::min(rate, body->size() - offset))) {
                return false;
            }
            // The second is slept in 20 slices of 50 ms so that a stopping server is noticed soon.
            for (int slice = 0; slice < 20 && !stopping; ++slice) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return true;
        });
}

// The port is bound before the thread starts, so url() is usable as soon as the constructor
// returns.
void LoopbackServer::start() {
    server->Get(".*",
                [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    port = korvid::test::bindLoopback(*server, 0, "a loopback test server");
    thread = korvid::test::listeningThread(*server);
}

// Raising the flag first lets slow bodies give up; the join then keeps the members alive until the
// listening thread has finished with them.
LoopbackServer::~LoopbackServer() {
    stopping = true;
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}

// The path needs its own leading slash, as none is added after the port.
std::string LoopbackServer::url(const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace updater::test
