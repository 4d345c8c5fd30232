/*
 * Measures the line between two body anchors in world space before a step, and pushes along it
 * with equal and opposite impulses. link_push reads the offsets and direction that link_line
 * filled, so it expects a line for which link_line returned true.
 */
#include "platform/physics/BulletLinkMath.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/physics/BulletBody.h"

bool link_line(CBulletBody& a, const PhysVec3& anchorA, CBulletBody& b, const PhysVec3& anchorB, LinkLine& line)
{
    line.a = a.GetRigidBody();
    line.b = b.GetRigidBody();
    if (!line.a || !line.b) {
        return false;
    }
    const bool movableA = a.IsMovable();
    const bool movableB = b.IsMovable();
    // A fixed body counts as asleep here, so a fixed body paired with a sleeping one gives no
    // line.
    const bool awake = (movableA && line.a->isActive()) || (movableB && line.b->isActive());
    if (!awake) {
        return false;
    }
    if (movableA && !line.a->isActive()) {
        line.a->activate(true);
    }
    if (movableB && !line.b->isActive()) {
        line.b->activate(true);
    }

    const btTransform& ta = line.a->getCenterOfMassTransform();
    const btTransform& tb = line.b->getCenterOfMassTransform();
    // Anchors are turned into world axes but kept relative to the centre of mass, the form that
    // getVelocityInLocalPoint and applyImpulse take.
    line.offsetA = ta.getBasis() * a.ToCentreLocal(anchorA);
    line.offsetB = tb.getBasis() * b.ToCentreLocal(anchorB);
    const btVector3 pa = ta.getOrigin() + line.offsetA;
    const btVector3 pb = tb.getOrigin() + line.offsetB;
    const btVector3 d = pb - pa;
    line.length = d.length();
    // The negated test also rejects a NaN length, and it keeps the division below away from zero.
    if (!(line.length > 1e-9)) {
        return false;
    }
    line.direction = d / line.length;
    line.separationSpeed =
        (line.b->getVelocityInLocalPoint(line.offsetB) - line.a->getVelocityInLocalPoint(line.offsetA))
            .dot(line.direction);
    // This is the sum of both bodies' inverse effective masses along the line; when it is zero,
    // neither body responds and the result is false.
    line.inverseMass = line.a->computeImpulseDenominator(pa, line.direction) +
                       line.b->computeImpulseDenominator(pb, line.direction);
    return line.inverseMass > 0.0;
}

void link_push(const LinkLine& line, double impulse)
{
    // Example: impulse 2 with direction (1,0,0) gives b +2 in x and a -2 in x, each at its anchor.
    const btVector3 p = line.direction * impulse;
    line.b->applyImpulse(p, line.offsetB);
    line.a->applyImpulse(-p, line.offsetA);
}
