#pragma once

#include "math/Point.h"

// Lattice noise for procedural textures. Its tables (a permutation of 0..4095 and 267 values in
// [-1, 1] read as overlapping value-and-gradient entries) are built once per process from the
// module's own generator, seeded with 0: every run renders the same images, and the shared
// generator of the scene model is never drawn from.

// Builds the tables (once; later calls do nothing). The noise functions build them on first use.
void noise_init();

// Value-gradient noise at p, in [-1, 1].
float noise_value(const Point& p);

// Three independent noise components at p (unclamped, roughly [-1, 1] each).
Point noise_vector(const Point& p);

// Sum of `octaves` octaves of value noise, each at twice the frequency and half the weight of the
// one before. Octaves are capped (QEM_MAX_OCTAVES); none gives 0.
float noise_turbulence(const Point& p, int octaves);

// Entry i of the permutation and of the value table, for tests.
int noise_permutation(int i);
float noise_table(int i);
