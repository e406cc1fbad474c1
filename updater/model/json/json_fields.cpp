/*
 * Typed access to single keys of a JSON object, shared by the records' fromJson methods. Each
 * reader looks its key up through present, which folds a missing key and null into nullptr, and
 * then checks the type, throwing std::runtime_error on a mismatch. Callers run requireObject
 * first, because find on a non-object just returns end() and each key would read as absent.
 */
#include "updater/model/json/json_fields.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

namespace updater::json_fields {
namespace {

const nlohmann::json* present(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    // Points into the caller's document, so it is valid only while that document lives unchanged.
    return &*found;
}

} // namespace

std::optional<std::string> readText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw std::runtime_error(fmt::format("Key \"{}\" must be a text", key));
    }
    return value->get<std::string>();
}

std::optional<std::int32_t> readInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Unsigned values are compared as unsigned first: 18446744073709551615 read as int64_t would
    // become -1 and pass the range check.
    const bool inRange =
        (value->is_number_unsigned() &&
         value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) ||
        (value->is_number_integer() && !value->is_number_unsigned() &&
         value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
         value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!inRange) {
        throw std::runtime_error(
            fmt::format("Key \"{}\" must be a whole number from -2147483648 to 2147483647", key));
    }
    return static_cast<std::int32_t>(value->get<std::int64_t>());
}

const nlohmann::json* readObject(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = present(object, key);
    if (value != nullptr) {
        requireObject(*value, fmt::format("\"{}\"", key));
    }
    return value;
}

void requireObject(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object()) {
        throw std::runtime_error(fmt::format("{} must be a JSON object", what));
    }
}

} // namespace updater::json_fields
