#pragma once

// The Bullet release the kit is written against; the build takes no other
// (cmake/VantriBullet.cmake). The files that include this header derive from Bullet's classes,
// read or write their protected members, keep to orders Bullet does not promise, or use the slots
// it leaves to its users; headers of another release would build them silently. docs/design.md
// lists each such use with the test that holds it, most by comparing the kit with Bullet's own
// classes.

#include <LinearMath/btScalar.h>

static_assert(BT_BULLET_VERSION == 324,
              "the physics kit is written against Bullet 3.24: before building it on another release, check "
              "each of Bullet's internals listed in docs/design.md and run the tests named there");
