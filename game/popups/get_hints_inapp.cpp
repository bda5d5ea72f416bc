/*
 * Builds a popup that is just the PopupLayer frame, with a dimmed background whose taps end in an
 * empty handler.
 */
#include "game/popups/get_hints_inapp.h"

std::unique_ptr<Get_Hints_Inapp> Get_Hints_Inapp::create() {
    return eng::createNode<Get_Hints_Inapp>();
}

bool Get_Hints_Inapp::init() { return PopupLayer::init(); }

void Get_Hints_Inapp::Get_Hints_Inapp_bg(eng::Node*) {}
void Get_Hints_Inapp::Get_Hints_Inapp_Video(eng::Node*) {}
void Get_Hints_Inapp::Get_Hints_InappClose(eng::Node*) {}
