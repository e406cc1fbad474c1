#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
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

    Dataref& defineInt(const std::string& name, int value);
    Dataref& defineFloat(const std::string& name, float value);
    Dataref& defineFloats(const std::string& name, std::vector<float> values);
    Dataref& defineInts(const std::string& name, std::vector<int> values);

    Dataref* find(const std::string& name);
    const Dataref* find(const std::string& name) const;

    int getInt(const std::string& name) const;
    float getFloat(const std::string& name) const;
    void setInt(const std::string& name, int value);
    void setFloat(const std::string& name, float value);
    void setFloats(const std::string& name, const std::vector<float>& values);
    void setInts(const std::string& name, const std::vector<int>& values);

    // Sets a dataref from a scenario's text: a number, or numbers separated by commas.
    bool setFromText(const std::string& name, const std::string& text);

    static int readInt(const Dataref& dataref);
    static float readFloat(const Dataref& dataref);

    nlohmann::json pluginWrites() const;

private:
    Dataref& define(const std::string& name, Kind kind);

    std::map<std::string, std::unique_ptr<Dataref>> datarefs;
};

} // namespace simhost
