// The game lays the player's own settings ($XDG_CONFIG_HOME/tambrell) over
// the shipped ones: these tests point it at a folder without any before
// anything reads it, so a developer's own file never changes a picture.
#include <cstdlib>

namespace {

const bool POINTED = [] { return setenv("XDG_CONFIG_HOME", TAMBRELL_NO_USER_SETTINGS, 1) == 0; }();

} // namespace
