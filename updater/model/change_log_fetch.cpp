/*
 * Requests a change log and sorts the outcome into one of three fields before passing it to done,
 * which is moved into the callback and so outlives this call.
 */
#include "updater/model/change_log_fetch.h"

namespace updater {

void fetchChangeLog(HttpClient& http, const std::string& link, std::chrono::steady_clock::time_point deadline,
                    std::function<void(FetchedChangeLog)> done) {
    http.get(link, deadline, [done = std::move(done)](HttpOutcome outcome) {
        FetchedChangeLog fetched;
        if (!outcome.answer) {
            fetched.error = std::move(outcome.error);
        } else if (outcome.answer->status == 200 && !outcome.answer->json) {
            fetched.text = std::move(outcome.answer->text);
        } else {
            // Covers another status as well as JSON sent with 200.
            fetched.otherAnswer = std::move(outcome.answer);
        }
        done(std::move(fetched));
    });
}

} // namespace updater
