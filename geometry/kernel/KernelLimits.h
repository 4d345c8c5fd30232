#pragma once

// Caps on the values that multiply the work of the curve and surface kernel. Every one of them can
// come from a model file; a request beyond a cap yields an empty result instead of minutes of work
// or gigabytes of memory.
constexpr int KERNEL_MAX_SAMPLES_PER_SPAN = 1024;
// Points of one sampled or resampled curve.
constexpr int KERNEL_MAX_CURVE_POINTS = 1 << 20;
// Points of one sample grid (rows x columns, NURBS U x V).
constexpr long long KERNEL_MAX_GRID_POINTS = 1 << 22;
// Data points of one interpolating curve: its linear system is solved densely.
constexpr int KERNEL_MAX_INTERPOLATION_POINTS = 1024;
// NURBS surface degree in each direction; the model reader refuses a NURB chunk that asks for
// more, so the kernel never sees one.
constexpr int NURBS_MAX_DEGREE = 10;
