/*
 * Fetches a URL with libcurl into a body held in memory. The constructor settles once which
 * certificates to trust; each get then starts the library if needed, refuses URLs that need
 * certificates when none were found, and runs one blocking transfer on a handle of its own. Failed
 * transfers come back as text in the response's error, with an empty body.
 */
#include "foundation/HttpClient.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>

namespace {

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// curl_easy_init would do this implicitly, but not safely if two threads got there together.
// A library that cannot start is reported once; every transfer then fails and the plug-in runs on.
bool initCurlOnce() {
    static std::once_flag once;
    static bool started = false;
    // Later callers skip the block and get the stored result, so a failed start is not tried
    // again.
    std::call_once(once, [] {
        started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!started) {
            logger::log(logger::Level::error, "http", "The HTTP library could not be started; nothing is fetched");
        }
    });
    return started;
}

// Past the cap, or out of memory, the transfer stops: curl ends it with a write error.
std::size_t appendToBody(char* data, std::size_t size, std::size_t count, void* body) {
    auto& text = *static_cast<std::string*>(body);
    const std::size_t bytes = size * count;
    // The body never exceeds the cap, so the subtraction cannot wrap below zero. With 1,048,000
    // bytes held under a cap of 1 MiB, 576 more fit and 577 end the transfer.
    if (bytes > HttpClient::kMaxAnswerBytes - text.size()) {
        return 0;
    }
    try {
        text.append(data, bytes);
    } catch (const std::bad_alloc&) {
        // The exception must not unwind through curl's C code, so it becomes a short count
        // instead.
        return 0;
    }
    return bytes;
}

} // namespace

HttpClient::HttpClient(std::filesystem::path caFile, const std::vector<std::filesystem::path>& caBundlePlaces) {
    if (!caFile.empty()) {
        trust = ca_bundle::Location{std::move(caFile), false, "given file"};
        return;
    }
    trust = ca_bundle::find(caBundlePlaces);
    if (trust) {
        logger::log(logger::Level::info, "http", "Trusting the certificates in {} ({})",
                    util::Utf8FromPath(trust->path), trust->source);
    } else {
        missingTrust = ca_bundle::missingMessage(caBundlePlaces);
        logger::log(logger::Level::warn, "http", "HTTPS is off: {}", missingTrust);
    }
}

HttpClient::Response HttpClient::get(const std::string& url, std::chrono::milliseconds timeout) const {
    Response response;
    if (!initCurlOnce()) {
        response.error = "the HTTP library could not be started";
        return response;
    }
    if (!trust && ca_bundle::needsCertificates(url)) {
        response.error = missingTrust;
        return response;
    }
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        response.error = "cannot create a transfer";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The limit covers the whole transfer, connecting included; curl takes zero as no limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Without this, libcurl times out name lookups with SIGALRM, which belongs to the simulator.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (trust) {
        ca_bundle::applyTrust(curl, *trust);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);

    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_WRITE_ERROR) {
        response.error = "the answer is larger than 1 MiB or does not fit in memory";
        // The part received so far is dropped, so a caller cannot take it for a whole answer.
        response.body.clear();
        return response;
    }
    if (result != CURLE_OK) {
        response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        response.body.clear();
        return response;
    }
    // An HTTP status such as 404 is no curl error here: error stays empty and the body is kept, so
    // callers must check status too.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}
