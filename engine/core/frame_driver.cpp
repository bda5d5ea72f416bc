/*
 * Forwards to the one Director, whose private frame methods befriend this class.
 */
#include "engine/core/frame_driver.h"

#include "engine/core/director.h"

namespace eng {

void FrameDriver::step(float dt) { Director::get().stepFrame(dt); }

void FrameDriver::draw(Renderer& renderer) { Director::get().drawFrame(renderer); }

}  // namespace eng
