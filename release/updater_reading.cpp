/*
 * Checks text, links and the finished versions document against the updater's own parser, size
 * limit and link policy, so that publishing fails here and not at the users. Each check returns
 * quietly when it passes and throws a message for the maintainer when it does not.
 * requireReadableByUpdaters parses first, because its later checks need the records to name the
 * one at fault.
 */
#include "release/updater_reading.h"

#include "updater/files/utf8_path.h"
#include "updater/model/json/versions.h"
#include "updater/network/curl_http_client.h"
#include "updater/network/link_policy.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace korvid::release {
namespace {

// Falls back to the place in the document, counted from one: position 0 without a build number is
// "The 1. record".
std::string recordName(const updater::PackageInfo& record, std::size_t position) {
    if (record.version && record.version->buildNumber) {
        return recordNameOf(*record.version->buildNumber);
    }
    return fmt::format("The {}. record", position + 1);
}

// "5043820" as "5,043,820", for sizes in messages.
std::string groupedDigits(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes where a multiple of three digits is left: in "5043820" before the 0, with
        // six left, and before the 8, with three. The test for the first digit keeps "123456" from
        // starting with one.
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    return grouped;
}

} // namespace

void requireAllowedLink(const std::optional<std::string>& link, const std::string& record, const char* which) {
    if (!link || link->empty()) {
        return;
    }
    if (const auto refusal = updater::link_policy::refusal(*link)) {
        throw std::runtime_error(fmt::format("{} has a {} the updater refuses ({}), and with it the whole versions "
                                             "document: give an HTTPS address",
                                             record, which, *refusal));
    }
}

std::string recordNameOf(std::int32_t buildNumber) {
    return fmt::format("The record of build {}", buildNumber);
}

void requireUtf8Text(std::string_view text, const std::string& what) {
    if (!updater::isValidUtf8(text)) {
        throw std::runtime_error(what + " is not UTF-8 text, the only text the updater shows: save it as UTF-8");
    }
}

void requireReadableByUpdaters(const std::string& document) {
    updater::Versions versions;
    try {
        // Broken JSON and JSON that is no versions document both end in the catch below, with the
        // parser's reason added.
        versions = updater::Versions::fromJson(nlohmann::json::parse(document));
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("The versions document as written does not read as the updater reads "
                                             "it: ") +
                                 error.what());
    }
    // Also keeps the subtraction below from wrapping around on an empty list.
    if (versions.versions.empty()) {
        throw std::runtime_error("The versions document as written holds no record");
    }
    const auto newest = versions.versions.size() - 1;
    // Counts the bytes of the whole document; exactly the limit still passes. The newest record is
    // named, being the one whose change log can still be shortened.
    if (document.size() > updater::maxDocumentBytesRead) {
        throw std::runtime_error(fmt::format("{} would make the versions document {} bytes, above the {} the updater "
                                             "reads: give a shorter change log, or its address "
                                             "(--change-log-link)",
                                             recordName(versions.versions[newest], newest),
                                             groupedDigits(document.size()),
                                             groupedDigits(updater::maxDocumentBytesRead)));
    }
    // Earlier records are checked too, so the message may name one that is not being published
    // now. Their package links are not looked at; only the newest record's is, below.
    for (std::size_t at = 0; at < versions.versions.size(); ++at) {
        requireAllowedLink(versions.versions[at].changeLogLink, recordName(versions.versions[at], at),
                           "change-log link");
    }
    requireAllowedLink(versions.versions[newest].link, recordName(versions.versions[newest], newest), "package link");
}

} // namespace korvid::release
