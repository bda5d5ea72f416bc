// The round the store's durability tests play with the real program, one script for the kill
// test and the power-loss test.
#pragma once

namespace e2e {

// From the loading screen: the daily reward, a level with hints used, misses, a skip and lives
// paid by rewarded videos, a trip to the background, then a daily challenge level. Whatever the
// saved progress, the taps land on something.
inline const char* const kPlayScript = R"(wait 4
tap 384 504
wait 1.2
tap 384 240.1
wait 0.3
tap 384 503
wait 1.3
tap 394 401
wait 2.5
tap 210 886
wait 9
tap 384 60
wait 1
tap 384 60
wait 1
tap 684 933
wait 1
tap 684 933
wait 1
tap 155 1280
wait 0.2
video
wait 1.5
tap 384 60
wait 1
tap 684 933
wait 1
background
wait 0.5
foreground
wait 1
tap 684 933
wait 1
tap 684 933
wait 1
tap 684 933
wait 1
tap 684 933
wait 1
tap 684 933
wait 1
tap 384 583
wait 0.5
video
wait 1
tap 155 1280
wait 0.2
video
wait 1.5
tap 384 60
wait 1
back
wait 1
back
wait 1
tap 628 240.1
wait 0.3
tap 102 839
wait 0.8
tap 357 449
wait 0.8
tap 605 958
wait 0.8
back
wait 1
)";

}  // namespace e2e
