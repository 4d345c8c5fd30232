#pragma once

// The one 15-bit pseudo-random generator that the scene model and the geometry kernel draw
// from (the procedural-texture noise keeps its own). Values 0..32767. Tests seed it.
constexpr int RANDOM_MAX = 32767;

int random_next();
void random_seed(unsigned seed);

// random_next() scaled by the single-precision 1/32767: [0, 1], both ends reachable.
float rand_unit();
// 2 * rand_unit() - 1: [-1, 1].
float rand_signed();
