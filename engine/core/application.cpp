/*
 * Keeps a non-owning pointer to the application constructed last.
 */
#include "engine/core/application.h"

namespace eng {

namespace {
Application* current = nullptr;
}  // namespace

Application::Application() { current = this; }

Application::~Application() {
    // Destroying an older application must not clear the pointer to a newer one.
    if (current == this) current = nullptr;
}

Application* Application::instance() { return current; }

}  // namespace eng
