#include "app/lib/WindowMemory.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace tambrell {
namespace {

/// The whole file as JSON; a null when there is none; an error text when
/// there is one that does not read.
nlohmann::json ReadFile(const std::filesystem::path& file, std::string& problem) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return nullptr;
    std::ifstream in(file);
    if (!in) {
        problem = "cannot be read";
        return nullptr;
    }
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "is not a JSON object";
        return nullptr;
    }
    return j;
}

} // namespace

std::optional<engine::ScreenRect> WindowMemory::Load(const std::filesystem::path& dataDir, const std::string& shape) {
    const auto file = dataDir / FILE_NAME;
    std::string problem;
    auto j = ReadFile(file, problem);
    if (!problem.empty()) {
        engine::Log::Warning("{} {}; the window opens at its default place and size", file.string(), problem);
        return std::nullopt;
    }
    if (j.is_null() || !j.contains(shape)) return std::nullopt;
    const auto& entry = j[shape];
    engine::ScreenRect r;
    const std::pair<const char*, int*> fields[] = {{"x", &r.X}, {"y", &r.Y}, {"width", &r.Width}, {"height", &r.Height}};
    for (auto [name, field] : fields) {
        if (!entry.is_object() || !entry.contains(name) || !entry[name].is_number_integer()) {
            engine::Log::Warning("{}: \"{}\" has no integer \"{}\"; the window opens at its default place and size",
                                 file.string(), shape, name);
            return std::nullopt;
        }
        auto value = entry[name].get<long long>();
        if (value < -MAX_SIZE || value > MAX_SIZE) {
            engine::Log::Warning("{}: \"{}\" has \"{}\" {}, out of reach; the window opens at its default place and size",
                                 file.string(), shape, name, value);
            return std::nullopt;
        }
        *field = static_cast<int>(value);
    }
    if (r.Width < MIN_SIZE || r.Height < MIN_SIZE) {
        engine::Log::Warning("{}: \"{}\" is {}x{}, smaller than a window; the window opens at its default size",
                             file.string(), shape, r.Width, r.Height);
        return std::nullopt;
    }
    return r;
}

bool WindowMemory::Save(const std::filesystem::path& dataDir, const std::string& shape, const engine::ScreenRect& g) {
    const auto file = dataDir / FILE_NAME;
    std::string problem;
    auto j = ReadFile(file, problem);
    // A file that does not read is replaced: it only ever held window places.
    if (!j.is_object()) j = nlohmann::json::object();
    j[shape] = {{"x", g.X}, {"y", g.Y}, {"width", g.Width}, {"height", g.Height}};
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << j.dump(2) << "\n";
        if (!out.flush()) {
            engine::Log::Warning("cannot write {}; the window's place is not remembered", temporary.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        engine::Log::Warning("cannot replace {}: {}; the window's place is not remembered", file.string(), ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace tambrell
