#include "game/screens/theme_screen.h"

std::unique_ptr<eng::Scene> Theme_Screen::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Theme_Screen> Theme_Screen::create() { return eng::createNode<Theme_Screen>(); }

bool Theme_Screen::init() { return true; }
