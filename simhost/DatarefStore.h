#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// The simulator's datarefs by name. A handle is the address of an entry; unknown names have no
// handle and read as 0.
class DatarefStore {
public:
    enum class Kind { integer, floating, floatArray, intArray };

    struct Dataref {
        std::string name;
        Kind kind = Kind::integer;
        std::vector<float> floats;
        std::vector<int> ints;
        bool writtenByPlugin = false;
    };

    // Names are looked up without making strings, so serving a frame's datarefs allocates nothing.
    Dataref& defineInt(std::string_view name, int value);
    Dataref& defineFloat(std::string_view name, float value);
    Dataref& defineFloats(std::string_view name, std::span<const float> values);
    Dataref& defineInts(std::string_view name, std::span<const int> values);

    Dataref* find(std::string_view name);
    const Dataref* find(std::string_view name) const;

    int getInt(std::string_view name) const;
    float getFloat(std::string_view name) const;
    void setInt(std::string_view name, int value) { defineInt(name, value); }
    void setFloat(std::string_view name, float value) { defineFloat(name, value); }
    void setFloats(std::string_view name, std::span<const float> values) { defineFloats(name, values); }
    void setInts(std::string_view name, std::span<const int> values) { defineInts(name, values); }

    // Sets a dataref from a scenario's text: a number, or numbers separated by commas.
    bool setFromText(const std::string& name, const std::string& text);

    static int readInt(const Dataref& dataref);
    static float readFloat(const Dataref& dataref);

    nlohmann::json pluginWrites() const;

private:
    Dataref& define(std::string_view name, Kind kind);

    std::map<std::string, std::unique_ptr<Dataref>, std::less<>> datarefs;
};

} // namespace simhost
