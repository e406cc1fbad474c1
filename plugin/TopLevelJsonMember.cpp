/*
 * Pulls one member out of a JSON text from the parser's events, without building a tree. The
 * reader notes when the wanted key has just passed, lets the next value event take the value, and
 * counts open containers to know its level. The outcome is settled only after the parse, since
 * later text can still replace the value or prove the whole document malformed.
 */
#include "plugin/TopLevelJsonMember.h"

namespace korvid {

namespace {

// Keeps the wanted member's last value, as a parsed object would, and stops the parse past the depth limit.
class TopLevelMemberReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TopLevelMemberReader(const std::string& wantedKey) : wantedKey(wantedKey) {}

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    // JSON text has no binary values; the interface merely demands this override.
    bool binary(binary_t&) override { return scalar(nlohmann::json::value_t::discarded); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // Depth 1 is the inside of the outermost container, so nested keys of the same name do not
        // count: for "k", {"a":{"k":1},"k":2} gives 2.
        atKey = depth == 1 && name == wantedKey;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        malformed = true;
        return false;
    }

    TopLevelJsonMember result() && {
        // Tested first: a text that breaks off after the wanted member has found set, yet is no
        // JSON.
        if (malformed) {
            return {TopLevelJsonMember::Outcome::notJson, {}};
        }
        if (tooDeep) {
            return {TopLevelJsonMember::Outcome::tooDeep, {}};
        }
        if (!topIsObject) {
            return {TopLevelJsonMember::Outcome::notAnObject, {}};
        }
        if (!found) {
            return {TopLevelJsonMember::Outcome::missing, {}};
        }
        return {TopLevelJsonMember::Outcome::found, std::move(value)};
    }

private:
    template <typename Scalar> bool scalar(const Scalar& scalarValue) {
        if (atValue()) {
            value = nlohmann::json(scalarValue);
        }
        return true;
    }

    bool open(bool object) {
        // A scalar as the whole document never gets here, so topIsObject stays false and the
        // result is notAnObject.
        if (depth == 0) {
            topIsObject = object;
        }
        // Also overwrites an earlier duplicate: {"k":1,"k":[2]} ends as found with a discarded
        // value.
        if (atValue()) {
            value = nlohmann::json(nlohmann::json::value_t::discarded);
        }
        atKey = false;
        // With a limit of 16, the 17th container open at once ends the parse; returning false is
        // what stops the parser.
        if (++depth > TopLevelJsonMember::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }

    bool close() {
        --depth;
        return true;
    }

    // The next value is the wanted member's: it follows the key at the top level.
    bool atValue() {
        if (!atKey || depth != 1) {
            return false;
        }
        atKey = false;
        found = true;
        return true;
    }

    // A reference, so the key must outlive the reader, as it does within read.
    const std::string& wantedKey;
    std::size_t depth = 0;
    bool atKey = false;
    bool topIsObject = false;
    bool found = false;
    bool tooDeep = false;
    bool malformed = false;
    nlohmann::json value;
};

} // namespace

TopLevelJsonMember TopLevelJsonMember::read(const std::string& text, const std::string& key) {
    // The parser takes a NUL byte for the end of its input, so whatever follows one would go unread; JSON text
    // never holds one.
    if (text.find('\0') != std::string::npos) {
        return {Outcome::notJson, {}};
    }
    TopLevelMemberReader reader(key);
    // The returned flag is not needed, because the reader has recorded why a parse stopped.
    nlohmann::json::sax_parse(text, &reader);
    return std::move(reader).result();
}

} // namespace korvid
