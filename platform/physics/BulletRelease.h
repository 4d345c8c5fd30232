#pragma once

// The Bullet release the kit is written against; the build takes no other
// (cmake/VantriBullet.cmake). The files that include this header derive from Bullet's classes,
// read or write their protected members, or keep to orders Bullet does not promise; headers of
// another release would build them silently. docs/design.md lists each such use with the test
// that compares the kit with Bullet's own classes.

#include <LinearMath/btScalar.h>

static_assert(BT_BULLET_VERSION == 324,
              "the physics kit is written against Bullet 3.24: before building it on another release, check "
              "each of Bullet's internals listed in docs/design.md and run the tests named there");
