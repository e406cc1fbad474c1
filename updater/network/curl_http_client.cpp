/*
 * Runs HTTP requests and downloads on one curl multi handle, driven by repeated calls to poll. A
 * get or download becomes a Transfer that start checks against the link policy, sets up and puts
 * in running; poll lets curl work, and its write callback fills the body or feeds the sink. When
 * curl is done with a transfer, finish takes it out of running and either passes a redirect to
 * restart, which begins a new Transfer, or hands the outcome to complete. Refusals and failures go
 * through complete too, which only queues the caller's callback in ready; the next poll calls it.
 */
#include "updater/network/curl_http_client.h"

#include "updater/network/link_policy.h"
#include "updater/program/text_excerpt.h"
#include "updater/program/update_logger.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace updater {

// Curl keeps raw pointers to this object and to its errorBuffer, so it has to stay at one address
// until its handle is cleaned up. It lives on the heap and only the unique_ptr to it moves.
struct CurlHttpClient::Transfer {
    std::string url;
    bool isDownload = false;
    int redirects = 0;
    // When the first request of a redirect chain started: the document deadline covers them all.
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    // The caller's, for a request; shared by its redirects too.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Set for a request only; sink, progress, shouldContinue and downloadDone are set for a
    // download only. isDownload decides which of the two final callbacks complete queues.
    GetCallback getDone;
    ProgressCallback progress;
    ContinueCheck shouldContinue;
    DownloadCallback downloadDone;
    Sink sink;

    // Owned by this object and null until start creates it, so a transfer refused before that has
    // nothing to clean up.
    CURL* easy = nullptr;
    // A request's answer; a download's bytes go to its sink instead.
    std::string body;
    // Counts bytes of a successful answer only; the bodies of redirects and errors are not added.
    std::uint64_t received = 0;
    // Tells finish that onBody ended the transfer over its size, since curl itself would only
    // report a failed write.
    bool tooLarge = false;
    std::uint64_t maxBodyBytes = 0;
    std::uint64_t maxErrorBodyBytes = 0;
    // Starts below any real count, so the first progress call reports even when 0 bytes have
    // arrived.
    curl_off_t lastReported = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

namespace {

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

// Takes in every 3xx status, also one such as 304 that leads nowhere. Without a usable Location
// header such an answer ends as a status error in finish.
bool isRedirect(long status) {
    return status >= 300 && status < 400;
}

// Keeps the start of an unsuccessful answer for its message and ends the transfer past it.
std::size_t takeErrorBody(CurlHttpClient::Transfer& transfer, const char* data, std::size_t bytes) {
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 100 bytes, 80
    // already kept and 50 arriving, room is 20: 20 bytes are appended and 0 is returned, which
    // makes curl stop.
    const std::size_t room =
        transfer.maxErrorBodyBytes - std::min<std::uint64_t>(transfer.body.size(), transfer.maxErrorBodyBytes);
    transfer.body.append(data, std::min(bytes, room));
    return bytes > room ? 0 : bytes;
}

// Where a redirect leads, resolved against the link it came from as curl resolves it. Read from
// the header, since curl resolves it only for a transfer it completed, and a redirect's transfer
// ends at its first body byte.
std::optional<std::string> redirectLocation(CURL* easy, const std::string& from) {
    // Points into memory the easy handle owns, so the value is used here while the handle is still
    // alive.
    curl_header* header = nullptr;
    if (curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return std::nullopt;
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    char* resolved = nullptr;
    // Setting a whole URL on a handle that already holds one resolves the new one against it: a
    // Location of "/c" keeps the scheme and host of the old link. A header that cannot be parsed
    // gives no location, and the redirect is then reported by its status.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, from.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, header->value, CURLU_ALLOW_SPACE) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // Copied because the string from curl_url_get has to be released with curl_free.
    std::string location(resolved);
    curl_free(resolved);
    return location;
}

// What the answer's headers declare, so a successful answer that could never fit is refused before
// its body; unknown when they declare nothing.
bool declaresMoreThan(CURL* easy, std::uint64_t maxBytes) {
    curl_off_t declared = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    // Curl gives -1 for an unknown length; checking the sign first keeps that from becoming a huge
    // number in the unsigned cast.
    return declared > 0 && static_cast<std::uint64_t>(declared) > maxBytes;
}

// Returning a count other than the one received makes curl end the transfer with a write error.
// The status is looked at first, so the sink and the size limit see only bytes of a 2xx answer.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<CurlHttpClient::Transfer*>(user);
    const std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a successful answer is the document or the download: a redirect's or an error's body is
    // not, whatever length it declares. A redirect that says where to is followed without its body.
    if (isRedirect(status) && redirectLocation(transfer.easy, transfer.url)) {
        return 0;
    }
    if (!isSuccess(status)) {
        return takeErrorBody(transfer, data, bytes);
    }
    // Checked before the bytes are counted or passed on, so neither the sink nor the body gets
    // more than maxBodyBytes. An answer of exactly that size is accepted.
    if (transfer.received + bytes > transfer.maxBodyBytes || declaresMoreThan(transfer.easy, transfer.maxBodyBytes)) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.received += bytes;
    // A sink that returns false ends the download, and finish reports it as a failed transfer.
    if (transfer.sink) {
        return transfer.sink(std::string_view(data, bytes)) ? bytes : 0;
    }
    std::string& body = transfer.body;
    // With a capacity of 1000, 900 bytes held and 300 arriving, 2000 is reserved, or 1500 if that
    // is the cap. The cap is enough for the new bytes because the check above has already let them
    // through.
    if (body.size() + bytes > body.capacity()) {
        // Doubling, but never past the cap, so a large answer is not held twice over.
        body.reserve(std::min<std::uint64_t>(std::max<std::uint64_t>(body.capacity() * 2, body.size() + bytes),
                                             transfer.maxBodyBytes));
    }
    body.append(data, bytes);
    return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<CurlHttpClient::Transfer*>(user);
    // Curl calls this far more often than bytes arrive, so an unchanged count is not reported
    // again. A total of 0 means curl does not know the size, which is passed on as -1.
    if (transfer.progress && received != transfer.lastReported) {
        transfer.lastReported = received;
        transfer.progress(received, total > 0 ? total : -1);
    }
    // Asked here because curl calls this while nothing arrives too.
    const bool goOn = !transfer.shouldContinue || transfer.shouldContinue();
    // Any value but 0 makes curl abort the transfer.
    return goOn ? 0 : 1;
}

// Parameters are cut off and case is ignored: "Application/JSON; charset=utf-8" counts, and so
// does "application/problem+json". The size check keeps a bare "+json" from counting.
bool declaresJson(std::string contentType) {
    std::transform(contentType.begin(), contentType.end(), contentType.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string mediaType = contentType.substr(0, contentType.find(';'));
    return mediaType == "application/json" || (mediaType.size() > 5 && mediaType.ends_with("+json"));
}

// Parses without exceptions. A body that is declared as JSON but does not parse stays in text with
// json empty; once decoded, the text is dropped so the answer is not held twice.
void decodeJson(HttpAnswer& answer) {
    if (!declaresJson(answer.contentType)) {
        return;
    }
    auto decoded = nlohmann::json::parse(answer.text, nullptr, false);
    if (!decoded.is_discarded()) {
        answer.json = std::move(decoded);
        answer.text.clear();
    }
}

std::string requestError(const std::string& url, std::string_view reason) {
    return fmt::format("Request to {} failed: {}", printable(url), reason);
}

// The start of a body for a message, printable.
std::string bodyExcerpt(std::string_view body) {
    constexpr std::size_t shown = 200;
    return printable(excerpt(body, shown));
}

// "HTTP status 404", with the first line of the server's message when it sent one; a page of
// markup (a web server's error page) is no message a user can read, so it is left out.
std::string statusError(long status, std::string_view body) {
    // For a blank body find_first_not_of gives npos, which min turns into the body's size, so
    // substr yields an empty line instead of throwing. For "\r\n  Gone\r\nmore" start is 4 and the
    // line is "Gone".
    const std::size_t start = std::min(body.find_first_not_of(" \t\r\n"), body.size());
    const std::string_view firstLine = body.substr(start, body.find_first_of("\r\n", start) - start);
    if (firstLine.empty() || firstLine.front() == '<') {
        return fmt::format("HTTP status {}", status);
    }
    return fmt::format("HTTP status {}: {}", status, bodyExcerpt(firstLine));
}

} // namespace

// Dumps the JSON again when there is any, because decodeJson has emptied text by then.
std::string HttpAnswer::describe() const {
    return fmt::format("HTTP {} ({}) {}", status, printable(contentType.empty() ? "no content type" : contentType),
                       bodyExcerpt(json ? json->dump() : text));
}

// The parameter has the member's name and is moved from, so trust has to be worked out from
// this->settings. That also needs settings to be declared before trust in the class.
CurlHttpClient::CurlHttpClient(HttpSettings settings)
    : settings(std::move(settings)),
      trust(this->settings.caFile ? ca_bundle::Location{*this->settings.caFile, false, "given file"}
                                  : ca_bundle::find(this->settings.caBundlePlaces)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    if (multi == nullptr) {
        throw std::runtime_error("Cannot start the HTTP client");
    }
}

// Each easy handle leaves the multi handle before clear destroys its Transfer and thereby cleans
// it up, and the multi handle goes last. Callbacks not yet delivered are dropped without being
// called.
CurlHttpClient::~CurlHttpClient() {
    for (auto& transfer : running) {
        curl_multi_remove_handle(multi, transfer->easy);
    }
    running.clear();
    curl_multi_cleanup(multi);
}

std::string CurlHttpClient::trustDescription() const {
    if (!trust) {
        return "HTTPS is off: " + ca_bundle::missingMessage(settings.caBundlePlaces);
    }
    // A trust without a path has no file to name, so only its source is shown.
    if (trust->path.empty()) {
        return "Trusting " + trust->source;
    }
    return fmt::format("Trusting the certificates in {} ({})", printable(trust->path.string()), trust->source);
}

// Nothing is delivered before this returns, even for a refused link: done is called from a later
// step of poll.
void CurlHttpClient::get(const std::string& url, std::chrono::steady_clock::time_point deadline, GetCallback done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->deadline = deadline;
    transfer->getDone = std::move(done);
    start(std::move(transfer));
}

void CurlHttpClient::download(const std::string& url, Sink sink, ProgressCallback progress,
                              ContinueCheck shouldContinue, DownloadCallback done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->isDownload = true;
    transfer->sink = std::move(sink);
    transfer->progress = std::move(progress);
    transfer->shouldContinue = std::move(shouldContinue);
    transfer->downloadDone = std::move(done);
    start(std::move(transfer));
}

// Takes a new transfer or the next hop of a redirect, so both pass the same checks. Where it
// cannot start, the outcome is queued through complete and the transfer does not enter running.
void CurlHttpClient::start(std::unique_ptr<Transfer> transfer) {
    if (auto reason = link_policy::refusal(transfer->url)) {
        complete(std::move(transfer), std::nullopt, fmt::format("Refused link: {}", *reason));
        return;
    }
    // Without trusted certificates only links that need them are refused; others go on.
    if (!trust && ca_bundle::needsCertificates(transfer->url)) {
        // Copied first, because the call below moves the transfer away and the order in which its
        // arguments are evaluated is not fixed.
        const std::string url = transfer->url;
        complete(std::move(transfer), std::nullopt,
                 requestError(url, ca_bundle::missingMessage(settings.caBundlePlaces)));
        return;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        complete(std::move(transfer), std::nullopt, requestError(transfer->url, "cannot start a request"));
        return;
    }
    transfer->easy = easy;
    transfer->maxBodyBytes = transfer->isDownload ? settings.maxPackageBytes : settings.maxDocumentBytes;
    transfer->maxErrorBodyBytes = settings.maxErrorBodyBytes;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    // Limits curl itself to these two protocols, in addition to the link policy's check.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, not by curl, so each hop passes the link policy.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    if (trust) {
        ca_bundle::applyTrust(easy, *trust);
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    // A download gets no limit on its whole duration, as it may be long; the low-speed limit below
    // and shouldContinue end it instead.
    if (!transfer->isDownload) {
        const auto now = std::chrono::steady_clock::now();
        // The nearer of two limits counts. With a document deadline of 30000 ms, 12000 ms used by
        // earlier hops and the caller's deadline 5000.4 ms away, the choice is between 18000 and
        // 5001 + 1, so 5002 ms are left.
        const auto left = std::min(settings.documentDeadline -
                                       std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->startedAt),
                                   // Rounded up, so the transfer never ends before the caller's deadline has passed.
                                   std::chrono::ceil<std::chrono::milliseconds>(transfer->deadline - now) +
                                       std::chrono::milliseconds(1));
        // Has to be caught here, because curl takes a timeout of 0 as no timeout at all.
        if (left.count() <= 0) {
            const std::string url = transfer->url;
            complete(std::move(transfer), std::nullopt, requestError(url, "no answer within the deadline"));
            return;
        }
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    // Ends a transfer that stays below this speed for lowSpeedTime, so a stalled server cannot
    // hold a download open without end.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.lowSpeedTime.count()));
    // Keeps curl from using signals for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "korvid_updater");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // Lets poll get from a finished curl handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (transfer->isDownload) {
        // Curl leaves the progress callback uncalled unless this is switched off, and with it
        // shouldContinue would not be asked.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    }
    curl_multi_add_handle(multi, easy);
    running.push_back(std::move(transfer));
}

// One step of the client: delivers what is queued, lets curl work, collects finished transfers,
// and waits up to maxWait only if none finished. True means there is more to do and it has to be
// called again.
bool CurlHttpClient::poll(std::chrono::milliseconds maxWait) {
    while (!ready.empty()) {
        // Taken out of the queue before it is called, since a callback may start another request
        // and so add to ready. What it adds there is delivered in this same loop.
        auto deliver = std::move(ready.front());
        ready.pop_front();
        deliver();
    }
    if (running.empty()) {
        return !ready.empty();
    }
    int active = 0;
    curl_multi_perform(multi, &active);
    int queued = 0;
    bool finishedAny = false;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Read before the handle is removed, because the message is no longer valid after that.
        const int code = message->data.result;
        curl_multi_remove_handle(multi, message->easy_handle);
        finish(*transfer, code);
        finishedAny = true;
    }
    // Skipping the wait after a finish lets the next call deliver the outcome, or begin the next
    // hop of a redirect, at once.
    if (!finishedAny && !running.empty()) {
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
    }
    return !running.empty() || !ready.empty();
}

// The transfer has to be in running. It is moved out before the entry is erased, so it lives on
// here while its handle and body are still needed.
void CurlHttpClient::finish(Transfer& finished, int curlCode) {
    auto found =
        std::find_if(running.begin(), running.end(), [&](const auto& transfer) { return transfer.get() == &finished; });
    std::unique_ptr<Transfer> transfer = std::move(*found);
    running.erase(found);

    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // An answer that is not 2xx is not the document or the package, so its status decides whatever
    // became of its body: cut here after its message, cut short by the server, or reset.
    const bool statusDecides = status != 0 && !isSuccess(status);
    if (curlCode != CURLE_OK && !statusDecides) {
        std::string reason = transfer->tooLarge ? fmt::format("the answer exceeds {} bytes", transfer->maxBodyBytes)
                                                : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
        // Curl's own detail is added only when it wrote one, and not for an oversized answer,
        // where it would speak of a failed write.
        if (!transfer->tooLarge && transfer->errorBuffer[0] != '\0') {
            reason += fmt::format(" ({})", transfer->errorBuffer);
        }
        const std::string url = transfer->url;
        complete(std::move(transfer), std::nullopt, requestError(url, reason));
        return;
    }
    if (isRedirect(status)) {
        if (auto location = redirectLocation(transfer->easy, transfer->url)) {
            restart(std::move(transfer), *location);
            return;
        }
    }
    if (!isSuccess(status)) {
        const std::string url = transfer->url;
        const std::string reason = statusError(status, transfer->body);
        complete(std::move(transfer), std::nullopt, requestError(url, reason), status);
        return;
    }
    char* contentType = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &contentType);
    // Curl gives null when the server sent no content type, and a string cannot be built from
    // that. The text is copied here, as it belongs to the handle.
    HttpAnswer answer{status, contentType != nullptr ? contentType : "", std::nullopt, std::move(transfer->body)};
    // Only requests decode JSON; a download's bytes went to its sink as they came.
    if (!transfer->isDownload) {
        decodeJson(answer);
    }
    complete(std::move(transfer), std::move(answer), {});
}

void CurlHttpClient::restart(std::unique_ptr<Transfer> transfer, const std::string& location) {
    const std::string from = transfer->url;
    // With maxRedirects at 5, the first request has 0 and each hop adds 1, so five redirects are
    // followed and the sixth is refused.
    if (transfer->redirects >= settings.maxRedirects) {
        complete(std::move(transfer), std::nullopt, requestError(from, "too many redirects"));
        return;
    }
    if (auto reason = link_policy::redirectRefusal(from, location)) {
        complete(std::move(transfer), std::nullopt, requestError(from, fmt::format("refused redirect: {}", *reason)));
        return;
    }
    // A fresh Transfer starts with an empty body, zeroed counts and its own curl handle, while the
    // callbacks and both time limits carry over. The sink can be handed on as it is, because no
    // redirect's body reached it.
    auto next = std::make_unique<Transfer>();
    next->url = location;
    next->isDownload = transfer->isDownload;
    next->redirects = transfer->redirects + 1;
    next->getDone = std::move(transfer->getDone);
    next->startedAt = transfer->startedAt;
    next->deadline = transfer->deadline;
    next->progress = std::move(transfer->progress);
    next->shouldContinue = std::move(transfer->shouldContinue);
    next->downloadDone = std::move(transfer->downloadDone);
    next->sink = std::move(transfer->sink);
    start(std::move(next));
}

// Queues the outcome instead of calling back, so callers are not re-entered from get, download or
// finish. An answer means success. Only the non-2xx case in finish gives a failedStatus, and it
// reaches only downloads; a request has it in its error text.
void CurlHttpClient::complete(std::unique_ptr<Transfer> transfer, std::optional<HttpAnswer> answer, std::string error,
                              long failedStatus) {
    // Shared so that the lambdas can be copied, which capturing a unique_ptr would prevent. The
    // transfer and its callbacks live until the queued call is gone.
    std::shared_ptr<Transfer> owned = std::move(transfer);
    if (owned->isDownload) {
        DownloadOutcome outcome{answer.has_value(), std::move(error), failedStatus};
        ready.push_back([owned, outcome = std::move(outcome)]() mutable { owned->downloadDone(std::move(outcome)); });
    } else {
        ready.push_back([owned, outcome = HttpOutcome{std::move(answer), std::move(error)}]() mutable {
            owned->getDone(std::move(outcome));
        });
    }
}

} // namespace updater
