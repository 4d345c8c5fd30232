#pragma once

// Bullet takes its memory from the C library and never looks at what comes back: an allocation
// that failed (under a memory limit) wrote through a null pointer and ended the process. Once this
// is called, Bullet's allocations go through the kit, which throws std::bad_alloc instead. Bullet's
// code is not safe against it: a step catches it, stops the simulation and never touches that
// world again (CBulletEnvironment::SimulateUntil, IsAbandoned); what builds a surface or a body
// lets it go to its caller, which drops what it was making. Process-wide, set once; blocks Bullet
// took before are freed as before (both take from the C library).
void phys_use_kit_allocation();

// Test hooks: the allocation `count` kit allocations from now fails as if the C library had no
// memory left (0: the next one); the others go on as before. A negative count fails none. And
// how many allocations the kit has made for Bullet so far.
void phys_fail_kit_allocation_after(long long count);
long long phys_kit_allocation_count();
