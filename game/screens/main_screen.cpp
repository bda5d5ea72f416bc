#include "game/screens/main_screen.h"

std::unique_ptr<eng::Scene> Main_Screen::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Main_Screen> Main_Screen::create() { return eng::createNode<Main_Screen>(); }

bool Main_Screen::init() { return true; }
