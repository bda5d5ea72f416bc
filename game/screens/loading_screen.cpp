#include "game/screens/loading_screen.h"

std::unique_ptr<eng::Scene> Loading_Screen::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Loading_Screen> Loading_Screen::create() { return eng::createNode<Loading_Screen>(); }

bool Loading_Screen::init() { return true; }

void Loading_Screen::Replace_scene(float) {}
