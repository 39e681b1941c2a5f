#pragma once
// The platform's numbering of system languages. Stored records keep a language
// as this integer; the member name is also the name of the localization
// language ("English" is 10, "Indonesian" 20).

#include <array>
#include <optional>
#include <string_view>

namespace engine {

struct SystemLanguage {
    SystemLanguage() = delete;

    enum class Language {
        Afrikaans = 0, Arabic = 1, Basque = 2, Belarusian = 3, Bulgarian = 4, Catalan = 5, Chinese = 6,
        Czech = 7, Danish = 8, Dutch = 9, English = 10, Estonian = 11, Faroese = 12, Finnish = 13,
        French = 14, German = 15, Greek = 16, Hebrew = 17, Hungarian = 18, Icelandic = 19, Indonesian = 20,
        Italian = 21, Japanese = 22, Korean = 23, Latvian = 24, Lithuanian = 25, Norwegian = 26,
        Polish = 27, Portuguese = 28, Romanian = 29, Russian = 30, SerboCroatian = 31, Slovak = 32,
        Slovenian = 33, Spanish = 34, Swedish = 35, Thai = 36, Turkish = 37, Ukrainian = 38,
        Vietnamese = 39, ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42,
    };

    static constexpr int COUNT = 43;

    /// Member names indexed by value.
    static constexpr std::array<std::string_view, COUNT> NAMES = {
        "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish",
        "Dutch", "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew",
        "Hungarian", "Icelandic", "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian",
        "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian",
        "Spanish", "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese", "ChineseSimplified",
        "ChineseTraditional", "Unknown",
    };

    static constexpr std::string_view Name(Language language) { return NAMES[static_cast<int>(language)]; }

    /// Name of a stored value; empty for a value outside 0..42.
    static constexpr std::string_view Name(int value) {
        return value >= 0 && value < COUNT ? NAMES[value] : std::string_view{};
    }

    static constexpr std::optional<Language> FromValue(int value) {
        if (value < 0 || value >= COUNT) return std::nullopt;
        return static_cast<Language>(value);
    }

    static constexpr std::optional<Language> Parse(std::string_view name) {
        for (int i = 0; i < COUNT; ++i)
            if (NAMES[i] == name) return static_cast<Language>(i);
        return std::nullopt;
    }
};

} // namespace engine
