// The calls that run the director's frame, for backends, benchmarks and tests only: the game
// never runs a frame itself, so these stay out of the director's public surface.
#pragma once

namespace eng {

class Renderer;

class FrameDriver {
public:
    // One frame, steps 1 to 5 of the director's order (nothing while the frame loop is stopped).
    static void step(float dt);
    // Step 6: draws the running scene, a transition in progress and the notification node.
    static void draw(Renderer& renderer);
};

}  // namespace eng
