#pragma once

#include <LinearMath/btVector3.h>

#include <vector>

#include "platform/physics/BulletRelease.h"

class btCollisionObject;
class btPersistentManifold;

// Faces that lie flat on each other push along the normal of the fixed face they rest on.
//
// Two boxes in contact push along the face of one of them. The solver leaves a resting face
// turned by some micro-radians (what it leaves unbalanced, and what the tolerated overlap lets a
// face rock by), so the push leaned with it, and on frictionless faces nothing held a box against
// that lean: a column of ten boxes kept awake walked apart, its top 11 mm off at 10 s and 88 mm at
// 30 s, and fell by 45 s. Within an island, a body that lies flat on a fixed body's face (a
// contact of three points or more) takes that face's normal as its own, and so does a body lying
// flat on it whose contact leans from it by less than kFlatFaceTilt, and so on up the chain; their
// contacts then push along that normal exactly.
class CBulletFlatFaces {
public:
    // Sets the normals of the island's flat contacts before the solver sets up its rows. The
    // bodies' companion ids are used for the pass and left at -1, as Bullet's solver expects them.
    void Share(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds);

private:
    struct Reference {
        btVector3 normal;
        bool known = false;
    };
    std::vector<Reference> m_references;     // by body of the island
    std::vector<int> m_firstLink;            // by body: its first flat contact with a movable body
    std::vector<int> m_links;                // manifold indices, by body
    std::vector<int> m_linkCounts;
    std::vector<int> m_queue;
};
