#pragma once
// The game's constants. Server addresses, credentials, the cipher pass phrase,
// the request cipher key and the ads game identifier are settings: they come
// from config/tambrell.json (and --config layers) through Const::Apply, never
// from code. Everything else is fixed here.

#include <array>
#include <string>
#include <string_view>

namespace tambrell {

class Settings;

struct Const {
    Const() = delete;

    // --- settings (filled by Apply from the configuration) -------------------
    static inline std::string URL_BASE;          ///< game-manager server root, ends in "/"
    static inline std::string URL_REQUEST;       ///< URL_BASE + "api/v2/request"
    static inline std::string URL_GET_CONTENT;   ///< content server, path "/api/v1/request"
    static inline std::string AUTH_USERNAME;
    static inline std::string AUTH_PASSWORD;
    static inline std::string AUTH_DOLU_USERNAME;
    static inline std::string AUTH_DOLU_PASSWORD;
    static inline std::string GAME_SECRET;       ///< pass phrase of the local-store cipher
    static inline std::string GAME_ID;           ///< empty: no game-server request leaves the device
    static inline std::string SERVER_KEY_SECRET; ///< hex AES key of the request cipher; empty by default
    static inline std::string ADS_GAME_ID;
    static inline std::string APP_ID;            ///< the studio's web domain, sent as "app_id" to the content server
    static inline std::string PACKAGE_ID;        ///< the store id of the game, for the rate prompt's store page
    static inline std::string STORE_PAGE_URL;    ///< https page the desktop's rate prompt opens; empty: a thank-you
    static inline std::string STUDIO_WEBSITE;    ///< the studio's home page (the options page's website button); empty: no button
    // Achievement ids of the game-services account (the configuration may
    // rename them; these are the ids the stand-in keeps by default).
    static inline std::string ACHIEVEMENT_PERFECT_LAUNCH = "achievement_perfect_launch";
    static inline std::string ACHIEVEMENT_NEVER_GIVE_UP = "achievement_never_give_up";
    static inline std::string ACHIEVEMENT_BOUNTY_HUNTER = "achievement_bounty_hunter";
    static inline std::string ACHIEVEMENT_DOUBLE_EVERYTHING = "achievement_double_everything";
    static inline std::string ACHIEVEMENT_COLLECTOR = "achievement_collector";

    // --- fixed values ---------------------------------------------------------
    static constexpr bool DEBUG_LOG_ENABLED = false;
    static constexpr bool USE_POPUP_WARNING = true;
    static constexpr int TIMEOUT_DURATION = 10; ///< seconds
    static constexpr float DISTANCE_MINIMUM = 0.01f;
    static constexpr std::string_view VESKO_POLICY = "get_privacy";
    static constexpr std::string_view UTILITY_GET_TIME = "utility.get_time";
    static constexpr std::string_view AUTH_LOGIN = "auth.login";
    static constexpr std::string_view AUTH_REFRESH_TOKEN = "auth.refresh_token";
    static constexpr std::string_view USER_GET_PROFILE = "user.get_user_profile";
    static constexpr std::string_view USER_SET_PROFILE = "user.set_user_profile";
    static constexpr std::array<std::string_view, 3> REQUEST_CHECK_ID = {
        "auth.login", "user.get_user_profile", "user.set_user_profile"};
    static constexpr bool DEFAULT_CONSENT = true;
    static constexpr std::string_view ADS_INTERSTITIAL = "video";
    static constexpr std::string_view ADS_REWARDED_VIDEO = "rewardedVideo";
    static constexpr std::string_view GAME_NAME = "Tambrell";
    static constexpr int INTERSTITIAL_ADS_COUNT = 2;
    static constexpr int CHECKING_RATE = 10;

    /// Copies the setting values out of the loaded configuration.
    static void Apply(const Settings& settings);
};

} // namespace tambrell
