// A configuration file laid over the committed defaults: it is taken whole
// or refused whole with a SettingsError, and a taken layer reads back by the
// kind of every key.
#include "FuzzSupport.h"

#include "core/Const.h"
#include "core/Settings.h"

namespace {

const tambrell::Settings& Defaults() {
    static const tambrell::Settings defaults = [] {
        tambrell::Settings s;
        s.Layer(tambrell::Settings::DefaultFile());
        return s;
    }();
    return defaults;
}

std::string Snapshot(const tambrell::Settings& s) {
    using Kind = tambrell::Settings::Kind;
    std::string out;
    for (auto& key : tambrell::Settings::Keys()) {
        if (!s.Has(key.Name)) continue;
        switch (key.Type) {
        case Kind::Text: out += s.Text(key.Name); break;
        case Kind::Bool: out += s.Bool(key.Name) ? "1" : "0"; break;
        case Kind::Integer: out += std::to_string(s.Integer(key.Name)); break;
        case Kind::Number: out += std::to_string(s.Number(key.Name)); break;
        }
        out += '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    Defaults();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tambrell::Settings s = Defaults();
    const auto before = Snapshot(s);
    try {
        s.LayerText(fuzz::Text(data, size), "fuzz.json");
    } catch (const tambrell::SettingsError& e) {
        if (std::string_view(e.what()).find("fuzz.json") == std::string_view::npos)
            fuzz::Finding(std::string("error without the file: ") + e.what());
        if (Snapshot(s) != before) fuzz::Finding("a refused layer changed the settings");
        return 0;
    }
    (void)Snapshot(s);
    tambrell::Const::Apply(s);
    return 0;
}
