#include "simhost/DatarefStore.h"

#include <sstream>

namespace simhost {

DatarefStore::Dataref& DatarefStore::define(const std::string& name, Kind kind) {
    auto& slot = datarefs[name];
    if (!slot) {
        slot = std::make_unique<Dataref>();
        slot->name = name;
    }
    slot->kind = kind;
    return *slot;
}

DatarefStore::Dataref& DatarefStore::defineInt(const std::string& name, int value) {
    auto& dataref = define(name, Kind::integer);
    dataref.ints = {value};
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineFloat(const std::string& name, float value) {
    auto& dataref = define(name, Kind::floating);
    dataref.floats = {value};
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineFloats(const std::string& name,
                                                  std::vector<float> values) {
    auto& dataref = define(name, Kind::floatArray);
    dataref.floats = std::move(values);
    return dataref;
}

DatarefStore::Dataref& DatarefStore::defineInts(const std::string& name, std::vector<int> values) {
    auto& dataref = define(name, Kind::intArray);
    dataref.ints = std::move(values);
    return dataref;
}

DatarefStore::Dataref* DatarefStore::find(const std::string& name) {
    auto it = datarefs.find(name);
    return it == datarefs.end() ? nullptr : it->second.get();
}

const DatarefStore::Dataref* DatarefStore::find(const std::string& name) const {
    auto it = datarefs.find(name);
    return it == datarefs.end() ? nullptr : it->second.get();
}

int DatarefStore::readInt(const Dataref& dataref) {
    if (!dataref.ints.empty()) {
        return dataref.ints.front();
    }
    return dataref.floats.empty() ? 0 : static_cast<int>(dataref.floats.front());
}

float DatarefStore::readFloat(const Dataref& dataref) {
    if (!dataref.floats.empty()) {
        return dataref.floats.front();
    }
    return dataref.ints.empty() ? 0.0f : static_cast<float>(dataref.ints.front());
}

int DatarefStore::getInt(const std::string& name) const {
    const Dataref* dataref = find(name);
    return dataref ? readInt(*dataref) : 0;
}

float DatarefStore::getFloat(const std::string& name) const {
    const Dataref* dataref = find(name);
    return dataref ? readFloat(*dataref) : 0.0f;
}

void DatarefStore::setInt(const std::string& name, int value) { define(name, Kind::integer).ints = {value}; }

void DatarefStore::setFloat(const std::string& name, float value) {
    define(name, Kind::floating).floats = {value};
}

void DatarefStore::setFloats(const std::string& name, const std::vector<float>& values) {
    define(name, Kind::floatArray).floats = values;
}

void DatarefStore::setInts(const std::string& name, const std::vector<int>& values) {
    define(name, Kind::intArray).ints = values;
}

bool DatarefStore::setFromText(const std::string& name, const std::string& text) {
    Dataref* dataref = find(name);
    if (dataref == nullptr) {
        return false;
    }
    std::vector<double> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        try {
            numbers.push_back(std::stod(item));
        } catch (const std::exception&) {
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
        writes[name] = single && value.size() == 1 ? value[0] : value;
    }
    return writes;
}

} // namespace simhost
