#include "app/tambrell-devserver/FaultTable.h"

#include <charconv>

namespace tambrell::devserver {

namespace {

int ParseNumber(const std::string& text, const std::string& what, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw FaultError(what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"");
    }
    return value;
}

} // namespace

Fault Fault::Parse(const std::string& text) {
    Fault fault;
    std::string kind = text;
    auto comma = text.find(',');
    if (comma != std::string::npos) {
        kind = text.substr(0, comma);
        std::string option = text.substr(comma + 1);
        if (option.rfind("times=", 0) != 0) {
            throw FaultError("unknown fault option \"" + option + "\" (expected times=N)");
        }
        fault.Remaining = ParseNumber(option.substr(6), "times", 1, 1000000);
    }
    auto eq = kind.find('=');
    std::string name = kind.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : kind.substr(eq + 1);
    bool needsValue = name == "delay" || name == "status" || name == "error";
    if (needsValue == (eq == std::string::npos)) {
        throw FaultError("bad fault \"" + text + "\" (expected delay=MS, status=CODE, garbage, drop, badcipher or error=CODE)");
    }
    if (name == "delay") {
        fault.Type = Kind::Delay;
        fault.Value = ParseNumber(value, "delay", 0, 600000);
    } else if (name == "status") {
        fault.Type = Kind::Status;
        fault.Value = ParseNumber(value, "status", 100, 599);
    } else if (name == "error") {
        fault.Type = Kind::Error;
        fault.Value = ParseNumber(value, "error", 1, 99999);
    } else if (name == "garbage") {
        fault.Type = Kind::Garbage;
    } else if (name == "drop") {
        fault.Type = Kind::Drop;
    } else if (name == "badcipher") {
        fault.Type = Kind::BadCipher;
    } else {
        throw FaultError("unknown fault \"" + name + "\" (expected delay, status, garbage, drop, badcipher or error)");
    }
    return fault;
}

std::string Fault::ToString() const {
    std::string text;
    switch (Type) {
    case Kind::Delay: text = "delay=" + std::to_string(Value); break;
    case Kind::Status: text = "status=" + std::to_string(Value); break;
    case Kind::Error: text = "error=" + std::to_string(Value); break;
    case Kind::Garbage: text = "garbage"; break;
    case Kind::Drop: text = "drop"; break;
    case Kind::BadCipher: text = "badcipher"; break;
    }
    if (Remaining >= 0) {
        text += ",times=" + std::to_string(Remaining);
    }
    return text;
}

void FaultTable::SetFromArgument(const std::string& argument) {
    auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw FaultError("bad --fault \"" + argument + "\" (expected TYPE=KIND, e.g. utility.get_time=delay=500)");
    }
    Set(argument.substr(0, eq), Fault::Parse(argument.substr(eq + 1)));
}

void FaultTable::Set(const std::string& requestType, const Fault& fault) {
    std::lock_guard lock(_mutex);
    _faults[requestType] = fault;
}

void FaultTable::Clear(const std::string& requestType) {
    std::lock_guard lock(_mutex);
    _faults.erase(requestType);
}

void FaultTable::ClearAll() {
    std::lock_guard lock(_mutex);
    _faults.clear();
}

std::optional<Fault> FaultTable::Take(const std::string& requestType) {
    std::lock_guard lock(_mutex);
    auto it = _faults.find(requestType);
    if (it == _faults.end()) {
        it = _faults.find("*");
    }
    if (it == _faults.end()) {
        return std::nullopt;
    }
    Fault fault = it->second;
    if (it->second.Remaining > 0 && --it->second.Remaining == 0) {
        _faults.erase(it);
    }
    return fault;
}

std::map<std::string, std::string> FaultTable::Snapshot() const {
    std::lock_guard lock(_mutex);
    std::map<std::string, std::string> out;
    for (const auto& [type, fault] : _faults) {
        out[type] = fault.ToString();
    }
    return out;
}

} // namespace tambrell::devserver
