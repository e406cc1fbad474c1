/*
 * Fetches one record's change log with the updater's own HTTP client and turns an outcome the
 * updater would not show into an exception naming the record. The link goes through
 * requireAllowedLink before anything is fetched. The callback-driven fetch is then run to its end
 * on the calling thread, and its outcome is examined in a fixed order: error, other answer, text.
 */
#include "release/change_log_link.h"

#include "release/updater_reading.h"
#include "updater/files/utf8_path.h"
#include "updater/model/change_log_fetch.h"
#include "updater/network/curl_http_client.h"
#include "updater/program/update_logger.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace korvid::release {
namespace {

updater::FetchedChangeLog fetched(const std::string& link) {
    updater::CurlHttpClient http;
    // Empty until the callback has run, which is what ends the polling loop below.
    std::optional<updater::FetchedChangeLog> answer;
    // No deadline of a whole load: the client's own for one document bounds it, as it bounds each
    // of a load's fetches.
    updater::fetchChangeLog(http, link, std::chrono::steady_clock::time_point::max(),
                            [&answer](updater::FetchedChangeLog outcome) { answer = std::move(outcome); });
    while (!answer) {
        http.poll(std::chrono::milliseconds(100));
    }
    return std::move(*answer);
}

} // namespace

void requireChangeLogAt(const std::string& link, std::int32_t buildNumber) {
    const auto record = recordNameOf(buildNumber);
    requireAllowedLink(link, record, "change-log link");
    const auto answer = fetched(link);
    if (answer.error) {
        throw std::runtime_error(fmt::format("{} has a change-log link that does not fetch as the updater fetches it, "
                                             "and one change log that fails fails every user's update: {}",
                                             record, *answer.error));
    }
    // The messages below quote the link only in this form, not as the raw string.
    const auto shown = updater::printable(link);
    if (answer.otherAnswer) {
        throw std::runtime_error(fmt::format("{} has a change-log link, {}, that gives no change log the updater "
                                             "shows, only a text answer with status 200 being one: {}",
                                             record, shown, answer.otherAnswer->describe()));
    }
    // `text` is dereferenced untested: an outcome with neither an error nor another answer is
    // taken to hold text, so this check must stay after the two above.
    if (!updater::isValidUtf8(*answer.text)) {
        throw std::runtime_error(fmt::format("{} has a change-log link, {}, whose text is not UTF-8, the only text the "
                                             "updater shows: save it as UTF-8",
                                             record, shown));
    }
}

} // namespace korvid::release
