/*
 * The virtual destructor is defined out of line, with default behaviour.
 */
#include "math/BoundingSphere.h"

BoundingSphere::~BoundingSphere() = default;
