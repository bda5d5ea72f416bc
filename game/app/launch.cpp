/*
 * Stores both settings in the engine's process-wide singletons, so no scene has to exist yet.
 */
#include "game/app/launch.h"

#include "engine/core/director.h"
#include "engine/render/image.h"

namespace launch {

void prepare(const std::string& deviceLanguage) {
    eng::Director::get().setDeviceLanguage(deviceLanguage);
    eng::ImageCache::get().setBudget(kImageBudgetBytes);
}

}  // namespace launch
