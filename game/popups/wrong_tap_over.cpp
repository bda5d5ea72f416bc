#include "game/popups/wrong_tap_over.h"

std::unique_ptr<WrongTap_Over> WrongTap_Over::create() { return eng::createNode<WrongTap_Over>(); }

bool WrongTap_Over::init() { return PopupLayer::init(); }

void WrongTap_Over::WrongTap_Over_bg(eng::Node*) {}
void WrongTap_Over::WrongTap_Over_Video(eng::Node*) {}
void WrongTap_Over::WrongTap_Over_Restart(eng::Node*) {}
