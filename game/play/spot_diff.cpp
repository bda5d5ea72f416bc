#include "game/play/spot_diff.h"

#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"

std::unique_ptr<eng::Scene> Spot_Diff::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Spot_Diff> Spot_Diff::create() { return eng::createNode<Spot_Diff>(); }

bool Spot_Diff::init() { return eng::Layer::init(); }

void Spot_Diff::Diff_Obj_Position(float) {}
void Spot_Diff::replay_clicked(eng::Node*) {}
void Spot_Diff::Next_clicked(eng::Node*) {}
void Spot_Diff::Level_clicked(eng::Node*) {}
void Spot_Diff::onKeyReleased(eng::KeyCode) {}
int Spot_Diff::normalisedLevel(int level) const { return level == 0 || level == 31 ? 1 : level; }
void Spot_Diff::positionLevelObjects() { Diff_Obj_Position(0.0f); }
eng::Vec2 Spot_Diff::skipLevelPosition() const { return {}; }
void Spot_Diff::createPanels() {}
void Spot_Diff::onLevelCompleted() {}
std::unique_ptr<eng::Scene> Spot_Diff::createSameKindScene() { return createScene(); }
