#pragma once
// What the table needs from the screen that holds it: where finished pooled
// objects and launcher points go, the hit flash, the end of a stage, and
// whether the table stands in menu mode (shots are then ignored). The game
// screen implements it and registers itself while it lives, so the table
// never reaches up into the screens.

#include "core/Enum.h"

namespace tambrell {

class ScoreDetection;
class TrailSetting;

class TableHost {
public:
    /// The host of the table now, or null (no game scene).
    static TableHost* Current() { return s_current; }

    /// The table stands behind the menu: shot input is ignored.
    virtual bool InMenu() const = 0;
    virtual void GameOver(bool IsWin, int score, int dollar) = 0;
    /// Launcher points (no floating label), added to the stage's score.
    virtual void AddScoreFromLauncher(BouncyBallSkin Ballskin, LauncherSkin Launcherskin) = 0;
    virtual void ReturnObjectTrail(TrailSetting* trail) = 0;
    virtual void ReturnObjectScore(ScoreDetection* ScoreObject) = 0;
    virtual void SetHitEfffect() = 0;

protected:
    TableHost() = default;
    ~TableHost() {
        if (s_current == this) s_current = nullptr;
    }
    TableHost(const TableHost&) = delete;
    TableHost& operator=(const TableHost&) = delete;

    /// The host registers once it can answer.
    void RegisterHost() { s_current = this; }
    void UnregisterHost() {
        if (s_current == this) s_current = nullptr;
    }

private:
    static inline TableHost* s_current = nullptr;
};

} // namespace tambrell
