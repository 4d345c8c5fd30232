#pragma once

#include "platform/physics/BulletMath.h"

class btRigidBody;
class CBulletBody;

// The line between two anchors as the force links see it before a step.
struct LinkLine {
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    btVector3 offsetA;    // anchors relative to the centres of mass, world axes
    btVector3 offsetB;
    btVector3 direction;  // unit, from a's anchor to b's
    double length = 0.0;
    double separationSpeed = 0.0;  // how fast the anchors move apart
    double inverseMass = 0.0;      // felt by an impulse along the line at the anchors
};

// Fills the line; false when there is nothing to push: neither body can move, both sleep, or the
// anchors coincide. A sleeping body is woken when its partner is awake, since Bullet does not
// join bodies that only a force links.
bool link_line(CBulletBody& a, const PhysVec3& anchorA, CBulletBody& b, const PhysVec3& anchorB, LinkLine& line);

// An impulse along the line: +impulse on b, -impulse on a (a positive value pushes them apart).
void link_push(const LinkLine& line, double impulse);
