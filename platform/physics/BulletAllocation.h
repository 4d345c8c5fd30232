#pragma once

// Bullet takes its memory from the C library and never looks at what comes back: an allocation
// that failed (under a memory limit) wrote through a null pointer and ended the process. Once this
// is called, Bullet's allocations go through the kit, which throws std::bad_alloc instead; a step
// catches it and stops the simulation (CBulletEnvironment::SimulateUntil), and what builds a
// surface or a body lets it go to its caller. Process-wide, set once; blocks Bullet took before
// are freed as before (both take from the C library).
void phys_use_kit_allocation();
