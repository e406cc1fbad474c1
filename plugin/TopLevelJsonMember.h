#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace korvid {

// One member of a JSON object's top level, read from text without building the document: a document nested
// deeper than kMaxDepth is refused as soon as the parser gets there, so no deep tree is ever made, and none has
// to be taken apart (which allocates) while memory runs out.
struct TopLevelJsonMember {
    static constexpr std::size_t kMaxDepth = 16;

    enum class Outcome { found, missing, notAnObject, tooDeep, notJson };

    // The whole text is the document: anything but blanks after its value makes it no JSON.
    static TopLevelJsonMember read(const std::string& text, const std::string& key);

    Outcome outcome = Outcome::notJson;
    // The member's value when it is a number, boolean, text or null; discarded when it holds more.
    nlohmann::json value;
};

} // namespace korvid
