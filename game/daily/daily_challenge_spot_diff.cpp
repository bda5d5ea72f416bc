#include "game/daily/daily_challenge_spot_diff.h"

std::unique_ptr<eng::Scene> DailyChallenge_Spot_Diff::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<DailyChallenge_Spot_Diff> DailyChallenge_Spot_Diff::create() {
    return eng::createNode<DailyChallenge_Spot_Diff>();
}
