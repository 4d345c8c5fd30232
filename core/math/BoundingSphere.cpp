/*
 * Defines the sphere bound's destructor out of line, as the default.
 */
#include "core/math/BoundingSphere.h"

BoundingSphere::~BoundingSphere() = default;
