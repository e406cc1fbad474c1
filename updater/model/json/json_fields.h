#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater::json_fields {

// Readers of one key: a missing key and null read alike as absent; a value of another type is an
// error that names the key.
std::optional<std::string> readText(const nlohmann::json& object, const char* key);
// Integers only (12.0 is refused), within signed 32 bits.
std::optional<std::int32_t> readInteger(const nlohmann::json& object, const char* key);
// The nested object, or nullptr when absent.
const nlohmann::json* readObject(const nlohmann::json& object, const char* key);

void requireObject(const nlohmann::json& value, std::string_view what);

template <class T>
nlohmann::json valueOrNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace updater::json_fields
