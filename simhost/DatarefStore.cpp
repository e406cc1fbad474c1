/*
 * Holds typed values by name. Each entry lives behind its own pointer, so its address stays valid
 * as a handle while values are redefined. The define functions create or retype an entry through
 * define and fill its int or float vector; the single-value readers take the first element, trying
 * the vector of their own type before the other. setFromText changes existing entries only, and
 * pluginWrites reports the entries marked writtenByPlugin.
 */
#include "simhost/DatarefStore.h"

#include <sstream>

namespace simhost {

DatarefStore::Dataref& DatarefStore::define(std::string_view name, Kind kind) {
    auto it = datarefs.find(name);
    if (it == datarefs.end()) {
        auto dataref = std::make_unique<Dataref>();
        dataref->name = std::string(name);
        it = datarefs.emplace(dataref->name, std::move(dataref)).first;
    }
    // Redefining keeps the entry and its writtenByPlugin mark and changes the kind alone.
    it->second->kind = kind;
    return *it->second;
}

namespace {

template <typename Value> void assignOne(std::vector<Value>& values, Value value) {
    // A vector that already holds an element keeps its storage, so setting the same dataref each
    // frame does not allocate.
    values.resize(1);
    values[0] = value;
}

} // namespace

DatarefStore::Dataref& DatarefStore::defineInt(std::string_view name, int value) {
    auto& dataref = define(name, Kind::integer);
    assignOne(dataref.ints, value);
    // readFloat looks at floats first, so a value left from an earlier float definition would hide
    // the new int.
    dataref.floats.clear();
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineFloat(std::string_view name, float value) {
    auto& dataref = define(name, Kind::floating);
    assignOne(dataref.floats, value);
    dataref.ints.clear();
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineFloats(std::string_view name, std::span<const float> values) {
    auto& dataref = define(name, Kind::floatArray);
    dataref.floats.assign(values.begin(), values.end());
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineInts(std::string_view name, std::span<const int> values) {
    auto& dataref = define(name, Kind::intArray);
    dataref.ints.assign(values.begin(), values.end());
    return dataref;
}

DatarefStore::Dataref* DatarefStore::find(std::string_view name) {
    auto it = datarefs.find(name);
    return it == datarefs.end() ? nullptr : it->second.get();
}

const DatarefStore::Dataref* DatarefStore::find(std::string_view name) const {
    auto it = datarefs.find(name);
    return it == datarefs.end() ? nullptr : it->second.get();
}

int DatarefStore::readInt(const Dataref& dataref) {
    if (!dataref.ints.empty()) {
        return dataref.ints.front();
    }
    // The cast drops the fraction: 2.9 reads as 2 and -2.9 as -2.
    return dataref.floats.empty() ? 0 : static_cast<int>(dataref.floats.front());
}

float DatarefStore::readFloat(const Dataref& dataref) {
    if (!dataref.floats.empty()) {
        return dataref.floats.front();
    }
    return dataref.ints.empty() ? 0.0f : static_cast<float>(dataref.ints.front());
}

int DatarefStore::getInt(std::string_view name) const {
    const Dataref* dataref = find(name);
    return dataref ? readInt(*dataref) : 0;
}

float DatarefStore::getFloat(std::string_view name) const {
    const Dataref* dataref = find(name);
    return dataref ? readFloat(*dataref) : 0.0f;
}

bool DatarefStore::setFromText(const std::string& name, const std::string& text) {
    Dataref* dataref = find(name);
    if (dataref == nullptr) {
        return false;
    }
    // Numbers are collected first, so text that fails halfway leaves the old values in place.
    // "1,2.5" stores 1 and 2 in an integer array.
    std::vector<double> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        try {
            numbers.push_back(std::stod(item));
        } catch (const std::exception&) {
            // stod throws on an item without a number, such as the empty one in "1,,2".
            return false;
        }
    }
    if (numbers.empty()) {
        return false;
    }
    dataref->ints.clear();
    dataref->floats.clear();
    for (double number : numbers) {
        if (dataref->kind == Kind::integer || dataref->kind == Kind::intArray) {
            dataref->ints.push_back(static_cast<int>(number));
        } else {
            dataref->floats.push_back(static_cast<float>(number));
        }
    }
    return true;
}

nlohmann::json DatarefStore::pluginWrites() const {
    nlohmann::json writes = nlohmann::json::object();
    for (const auto& [name, dataref] : datarefs) {
        if (!dataref->writtenByPlugin) {
            continue;
        }
        bool integral = dataref->kind == Kind::integer || dataref->kind == Kind::intArray;
        bool single = dataref->kind == Kind::integer || dataref->kind == Kind::floating;
        nlohmann::json value = integral ? nlohmann::json(dataref->ints) : nlohmann::json(dataref->floats);
        // A scalar kind is written as a bare value, 5 rather than [5]; if setFromText gave it
        // several numbers, the whole array is written.
        writes[name] = single && value.size() == 1 ? value[0] : value;
    }
    return writes;
}

} // namespace simhost
