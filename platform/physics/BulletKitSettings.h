#pragma once

// The kit's fixed settings, in scene units and seconds.

// The internal step: every simulation advances in whole steps of this length.
inline constexpr double kStep = 1.0 / 120.0;
// The most time one call simulates; the rest of a longer jump is skipped.
inline constexpr double kMaxJump = 0.25;
// Whole steps one call may take at most (guards against rounding at huge times).
inline constexpr long long kMaxStepsPerCall = 31;

// The base length of the distance settings: two bodies start touching when they come closer than it
// (or when the solver pushes them apart, wherever their contact point lies) ...
inline constexpr double kBaseLength = 0.001;
// ... and come apart again when they are further apart than this.
inline constexpr double kSeparationLength = 0.01;

// Collision margins: hulls are shrunk by theirs so their surface stays in place; pieces of a
// compound (often flat triangles) are thickened by theirs.
inline constexpr double kHullMargin = 0.01;
inline constexpr double kPieceMargin = 0.01;
inline constexpr double kMinimumMargin = 1e-4;

// A body falls asleep (an island at a time, Bullet's rule) once it has been at rest for two
// seconds: its speeds stayed below these ...
inline constexpr double kSleepLinearSpeed = 0.1;
inline constexpr double kSleepAngularSpeed = 0.1;
// ... and, while it touches nothing (held by a joint or a spring, or free: nothing jitters there,
// so only a body that does not move rests), it stayed within this distance and turn of where those
// two seconds began ...
inline constexpr double kStillDistance = 2e-4;
inline constexpr double kStillTurn = 1e-3;
// ... and, while it touches another body, its motion died away: the solver's settling in a pile or
// a stack moves a box by millimetres, less from one second to the next, but a body that a force
// speeds up or turns back, or that nothing slows down, moves as far or further. Within any second
// of its rest it moved no further, and turned no more, than these ...
inline constexpr double kRestDistance = 0.02;
inline constexpr double kRestTurn = 0.02;
// ... and in each whole second of it (the size of the box around the places and turns it went
// through, which for a swing of a period under a second is the same every second) it moved no more
// than about three times what the solver leaves unbalanced over a second (its residual, 0.3 mm/s
// at a contact) ...
inline constexpr double kSettledDistance = 0.001;
inline constexpr double kSettledTurn = 0.002;
// ... or less than this share of what it moved in the second before. Slow motion that nothing holds
// back, a body pushed or pulled along, and a swing or a spring that has not died down, therefore
// go on (docs/design.md).
inline constexpr double kSettlingShare = 0.7;

// The contact solver: it iterates until the largest speed change of an iteration falls below
// kSolverResidual (squared, in (m/s)^2: 0.3 mm/s) or it has made kSolverIterations iterations,
// one island at a time. A settled island takes a few; a tall stack hit by a falling box takes
// many, and stands straight only with them. What a column's contacts leave unbalanced rocks its
// boxes, and on frictionless faces the rocking walks them sideways: at 1 mm/s a column of ten
// walked apart and fell within 30 s (docs/design.md).
inline constexpr int kSolverIterations = 100;
inline constexpr double kSolverResidual = 1e-7;
// Bodies may overlap this much before the solver pushes them apart: a resting contact is then
// left alone instead of being pushed out and sinking back every step.
inline constexpr double kLinearSlop = 0.0005;
// A contact point slower than this that held a friction force in the step before, more than this
// share of what its friction can hold, holds with two friction rows across its normal; others keep
// Bullet's one row along their slide (CBulletSolver). Two rows at every point kept tall stacks from
// balancing within the solver's iterations (a column of ten rough boxes swayed 4 cm); with two
// rows from a tenth of the reach, the benchmark's heap of a thousand boxes took a fifth more
// solver work and still had boxes awake at 4 s. From a fifth it falls asleep by 3.5 s, and a box
// leaning on a wall, which needs about a quarter of its friction, holds.
inline constexpr double kSlideSpeed = 1e-3;
inline constexpr double kHeldShare = 0.2;
// Every point of a face that held a load sideways holds with two rows, one sliding slower than this
// too (Bullet's row against its slide and one across it): a face's load can sit on two of its
// points while the others jitter, and with one row each along their jitter they left the load to
// the two, which gave way. A point sliding faster keeps Bullet's one row: a row across a real
// slide took its share of the friction's reach from the row against it (a box sent along a wall at
// 4 m/s, bouncing a little on a frictionless floor, slowed at less than its friction gives).
inline constexpr double kCreepSpeed = 0.01;
// A point's friction rows start from this share of the friction it carried in the step before
// (Bullet starts them from nothing, and a heap's friction, found again every step within the
// solver's iterations, fell short and the heap crept). From all of it, a column of ten boxes that
// landed on each other swayed more and more: where an island runs out of iterations, the friction
// it starts from lags a step behind the sway and feeds it; from 0.8 of it the column settled and
// from 0.85 it swayed again, so half leaves a margin (docs/design.md).
inline constexpr double kFrictionStart = 0.5;
// Faces lying flat on each other whose normals differ by less than this (radians) push along the
// normal of the fixed face under them (CBulletFlatFaces): a thousandth covers the turn the solver
// leaves a resting face (micro-radians), and no face a scene sets at an angle.
inline constexpr double kFlatFaceTilt = 1e-3;

// Bodies placed inside each other. Every two bodies whose bounding boxes overlap make a pair, and
// every two that touch a contact manifold (1.5 KB), so n bodies heaped in one place made n^2/2 of
// each: a thousand spheres at one point took more than a gigabyte. An environment holds at most
// kPairsPerBody pairs and kManifoldsPerBody manifolds for each of its bodies that can meet another
// (never fewer than the two floors, for small scenes of large pieces); a step that would pass
// either stops the simulation for good, with the reason (GetStopReason). A pile of boxes has at
// most about 8 pairs and 5 manifolds a body.
inline constexpr int kPairsPerBody = 32;
inline constexpr int kManifoldsPerBody = 16;
inline constexpr int kMinPairLimit = 131072;
inline constexpr int kMinManifoldLimit = 65536;

// Bodies of pieces (a compound, such as the triangles of a model): each piece of one that meets a
// piece of the other makes a contact manifold of its own, so two bodies of n pieces in one place
// made n^2. A pair may touch in at most this many places for each piece of its larger body (a
// convex body is one piece), counted before the pair's manifolds are made; more stops the
// simulation like the limits above.
inline constexpr int kContactsPerPiece = 16;

// The rotation motor changes the speed about its axis by at most this much per second.
inline constexpr double kMotorAcceleration = 50.0;

// Accepted ranges of outside values.
inline constexpr double kMinMass = 1e-3;
inline constexpr double kMaxMass = 1e9;
inline constexpr double kMinRadius = 1e-3;
inline constexpr double kMaxRadius = 1e6;

// Collision filter groups: tracked movable bodies meet everything tracked and the sensors; tracked
// fixed bodies meet the movable ones; sensors see the movable ones; untracked bodies meet nothing.
inline constexpr int kGroupMovable = 1;
inline constexpr int kGroupFixed = 2;
inline constexpr int kGroupSensor = 4;
