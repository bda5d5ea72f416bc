#include "game/screens/play_area_loading.h"

std::unique_ptr<PlayArea_Enter_Loading> PlayArea_Enter_Loading::create() {
    return eng::createNode<PlayArea_Enter_Loading>();
}

bool PlayArea_Enter_Loading::init() { return true; }

std::unique_ptr<PlayArea_Exit_Loading> PlayArea_Exit_Loading::create() {
    return eng::createNode<PlayArea_Exit_Loading>();
}

bool PlayArea_Exit_Loading::init() { return true; }
