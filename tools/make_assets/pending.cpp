/*
 * Generators that ignore their arguments and return the non-empty text "pending", which by the
 * convention in pack.h counts as an error.
 */
#include "pack.h"
namespace assets {
std::string makeScreens(Pack&, int) { return "pending"; }
std::string makeParticles(Pack&) { return "pending"; }
std::string makeVoices(Pack&) { return "pending"; }
std::string makeSounds(Pack&) { return "pending"; }
std::string makeMusic(Pack&) { return "pending"; }
std::string makeFont(Pack&) { return "pending"; }
std::string makeContactSheets(const std::string&, const Layout&) { return "pending"; }
}
