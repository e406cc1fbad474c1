#pragma once

#include "gfx/shader/UniformValue.h"
#include "plugin/JsonObject.h"

#include <span>
#include <string>

namespace korvid {

// One preset document: per effect name an entry with "active" and optionally "uniforms" and
// "vars", each mapping a name to an encoded value {"type": ..., "value": ...}.
struct Preset : JsonObject {
    static constexpr const char* kActive = "active";

    Preset();

    // Stores one encoded value under `name` in `target`, replacing what was there. A value that
    // is not finite is left out, since it would be written as null and could not be read back.
    struct ValueSetter {
        std::string name;
        nlohmann::json* target;

        void operator()(bool value) const;
        void operator()(std::int32_t value) const;
        void operator()(float value) const;
        void operator()(double value) const;
        void operator()(std::uint32_t value) const;
        void operator()(const glm::vec2& value) const;
        void operator()(const glm::vec3& value) const;
        void operator()(const glm::vec4& value) const;
        void operator()(const glm::mat2& value) const;
        void operator()(const glm::mat3& value) const;

      private:
        void store(gfx::shader::UniformType type, nlohmann::json value) const;
        bool leftOutUnlessFinite(std::span<const float> components) const;
        template <typename FloatComponents>
        void storeComponents(gfx::shader::UniformType type, const FloatComponents& value) const;
    };

    // Reads an encoded value into `value`, which takes the alternative the document names.
    // Malformed values raise the JSON library's type error; unknown types change nothing.
    static void setUniVal(UniformValue& value, const nlohmann::json& encoded);
};

} // namespace korvid
