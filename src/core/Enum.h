#pragma once
// The shared vocabulary of the game: item, gameplay and service enumerations.
// Values are stored and sent as integers; where a member becomes text (asset
// keys, dictionary keys of stored records) it is the member's name exactly as
// written here, through Enum::Name / Enum::Parse.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tambrell {

/// The equipment slot of an item.
enum class ItemType { Ball = 0, Trail = 1, Field = 2, Spinner = 3, Fire = 4, Ice = 5 };

/// Rarity of an item.
enum class ItemTier { Metal = 0, Bronze = 1, Silver = 2, Gold = 3, Diamond = 4 };

/// Every collectable item, 0..24 without gaps.
enum class ItemId {
    Ball0 = 0, Ball1, Ball2, Ball3, Ball4, Ball5, Ball6, Ball7, Ball8, Ball9,
    Trail1 = 10, Trail2, Trail3,
    Field1 = 13, Field2, Field3,
    SpinnerLauncher1 = 16, SpinnerLauncher2, SpinnerLauncher3,
    FireLauncher1 = 19, FireLauncher2, FireLauncher3,
    IceLauncher1 = 22, IceLauncher2, IceLauncher3,
};

/// Tier of a bouncy ball on the table; also selects the score column.
enum class BouncyBallSkin { Metal = 0, Bronze = 1, Silver = 2, Gold = 3, Diamond = 4 };

enum class LauncherSkin { Spinner = 0, Fire = 1, Ice = 2 };

/// The main ball's current effect, given by the fire and ice launchers.
enum class BallEffectSettings { Default = 0, Ice = 1, Fire = 2 };

/// Grade of a shot's power.
enum class PowerBarImage { Perfect = 0, Good = 1, NotBad = 2, Clumsy = 3 };

/// Holder of the enumerations that the game nests under one name.
struct Enum {
    Enum() = delete;

    enum class AudioSource { OneShot = 0, SFX = 1, BGM = 2 };

    /// Member names are also the sounds' asset keys.
    enum class Sound {
        MainBGM = 0, ClickButton = 1, CloseButton = 2, BounceBall = 3, ClumsyLaunch = 4,
        Explosion = 5, FireLaunch = 6, GachaMachine = 7, GetNewItem = 8, GetOwnedItem = 9,
        GoodNotBadLaunch = 10, IceLaunch = 11, LoseGame = 12, PerfectLaunch = 13,
        SpinLaunch = 14, StartGacha = 15, WinGame = 16,
    };

    /// Scenes by their load index.
    enum class Scene { Splash = 0, Game = 1 };

    /// Asset key "Font_" + member name.
    enum class Font { Calibri = 0, Arial = 1, Grafika = 2 };

    /// Asset key "Icon_" + member name.
    enum class Icon { VeskoCoin = 0 };

    enum class TutorialStatus { NotYet = 0, Done = 1 };

    /// The two records of the local store.
    enum class PlayerPref { User = 0, Device = 1 };

    /// Remote-control and keyboard directions; there is no member 0, so a
    /// default-initialised direction matches none of them.
    enum class SelectDirection { Left = 1, Right = 2, Up = 3, Down = 4 };

    /// No named members: values are tutorial step numbers (section * 1000 + pace).
    enum class TutorialTrigger : int {};

    /// No named members: an event's key is the text of its value.
    enum class AnalyticsEvent : int {};

    template <class E> static std::string_view Name(E value);
    template <class E> static std::optional<E> Parse(std::string_view name);
    /// All named members in ascending order of value.
    template <class E> static constexpr auto Values();
};

/// Name table of an enumeration; specialised below for every named one.
template <class E> struct EnumNames;

#define TAMBRELL_ENUM_NAMES(Type, ...)                                                   \
    template <> struct EnumNames<Type> {                                                 \
        static constexpr std::pair<Type, std::string_view> Entries[] = {__VA_ARGS__};    \
    };

#define E_(T, m) std::pair<T, std::string_view>{T::m, #m}

TAMBRELL_ENUM_NAMES(ItemType, E_(ItemType, Ball), E_(ItemType, Trail), E_(ItemType, Field),
                    E_(ItemType, Spinner), E_(ItemType, Fire), E_(ItemType, Ice))
TAMBRELL_ENUM_NAMES(ItemTier, E_(ItemTier, Metal), E_(ItemTier, Bronze), E_(ItemTier, Silver),
                    E_(ItemTier, Gold), E_(ItemTier, Diamond))
TAMBRELL_ENUM_NAMES(ItemId, E_(ItemId, Ball0), E_(ItemId, Ball1), E_(ItemId, Ball2), E_(ItemId, Ball3),
                    E_(ItemId, Ball4), E_(ItemId, Ball5), E_(ItemId, Ball6), E_(ItemId, Ball7),
                    E_(ItemId, Ball8), E_(ItemId, Ball9), E_(ItemId, Trail1), E_(ItemId, Trail2),
                    E_(ItemId, Trail3), E_(ItemId, Field1), E_(ItemId, Field2), E_(ItemId, Field3),
                    E_(ItemId, SpinnerLauncher1), E_(ItemId, SpinnerLauncher2),
                    E_(ItemId, SpinnerLauncher3), E_(ItemId, FireLauncher1), E_(ItemId, FireLauncher2),
                    E_(ItemId, FireLauncher3), E_(ItemId, IceLauncher1), E_(ItemId, IceLauncher2),
                    E_(ItemId, IceLauncher3))
TAMBRELL_ENUM_NAMES(BouncyBallSkin, E_(BouncyBallSkin, Metal), E_(BouncyBallSkin, Bronze),
                    E_(BouncyBallSkin, Silver), E_(BouncyBallSkin, Gold), E_(BouncyBallSkin, Diamond))
TAMBRELL_ENUM_NAMES(LauncherSkin, E_(LauncherSkin, Spinner), E_(LauncherSkin, Fire), E_(LauncherSkin, Ice))
TAMBRELL_ENUM_NAMES(BallEffectSettings, E_(BallEffectSettings, Default), E_(BallEffectSettings, Ice),
                    E_(BallEffectSettings, Fire))
TAMBRELL_ENUM_NAMES(PowerBarImage, E_(PowerBarImage, Perfect), E_(PowerBarImage, Good),
                    E_(PowerBarImage, NotBad), E_(PowerBarImage, Clumsy))
TAMBRELL_ENUM_NAMES(Enum::AudioSource, E_(Enum::AudioSource, OneShot), E_(Enum::AudioSource, SFX),
                    E_(Enum::AudioSource, BGM))
TAMBRELL_ENUM_NAMES(Enum::Sound, E_(Enum::Sound, MainBGM), E_(Enum::Sound, ClickButton),
                    E_(Enum::Sound, CloseButton), E_(Enum::Sound, BounceBall), E_(Enum::Sound, ClumsyLaunch),
                    E_(Enum::Sound, Explosion), E_(Enum::Sound, FireLaunch), E_(Enum::Sound, GachaMachine),
                    E_(Enum::Sound, GetNewItem), E_(Enum::Sound, GetOwnedItem),
                    E_(Enum::Sound, GoodNotBadLaunch), E_(Enum::Sound, IceLaunch), E_(Enum::Sound, LoseGame),
                    E_(Enum::Sound, PerfectLaunch), E_(Enum::Sound, SpinLaunch), E_(Enum::Sound, StartGacha),
                    E_(Enum::Sound, WinGame))
TAMBRELL_ENUM_NAMES(Enum::Scene, E_(Enum::Scene, Splash), E_(Enum::Scene, Game))
TAMBRELL_ENUM_NAMES(Enum::Font, E_(Enum::Font, Calibri), E_(Enum::Font, Arial), E_(Enum::Font, Grafika))
TAMBRELL_ENUM_NAMES(Enum::Icon, E_(Enum::Icon, VeskoCoin))
TAMBRELL_ENUM_NAMES(Enum::TutorialStatus, E_(Enum::TutorialStatus, NotYet), E_(Enum::TutorialStatus, Done))
TAMBRELL_ENUM_NAMES(Enum::PlayerPref, E_(Enum::PlayerPref, User), E_(Enum::PlayerPref, Device))
TAMBRELL_ENUM_NAMES(Enum::SelectDirection, E_(Enum::SelectDirection, Left), E_(Enum::SelectDirection, Right),
                    E_(Enum::SelectDirection, Up), E_(Enum::SelectDirection, Down))

#undef E_
#undef TAMBRELL_ENUM_NAMES

template <class E> std::string_view Enum::Name(E value) {
    for (auto& [v, n] : EnumNames<E>::Entries)
        if (v == value) return n;
    return {};
}

template <class E> std::optional<E> Enum::Parse(std::string_view name) {
    for (auto& [v, n] : EnumNames<E>::Entries)
        if (n == name) return v;
    return std::nullopt;
}

template <class E> constexpr auto Enum::Values() {
    constexpr auto count = std::size(EnumNames<E>::Entries);
    std::array<E, count> out{};
    for (std::size_t i = 0; i < count; ++i) out[i] = EnumNames<E>::Entries[i].first;
    return out;
}

/// Name of a member, or the decimal text of a value that no member names.
template <class E> std::string EnumText(E value) {
    auto n = Enum::Name(value);
    return n.empty() ? std::to_string(static_cast<int>(value)) : std::string(n);
}

} // namespace tambrell
