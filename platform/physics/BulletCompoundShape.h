#pragma once

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include "platform/physics/BulletRelease.h"

// Bullet's compound shape with its tree of piece boxes built balanced. Bullet's own compound
// inserts each piece into the tree as it is added, and its tree puts each new leaf next to the
// nearest it holds: pieces given in the order they lie along a line (the triangles of a model
// strip) grow a chain that every later insertion walks, and every walk of the tree after it (the
// collision algorithms, each step). Here the pieces are added first and the tree is built once
// from all of them (BuildTree).
class CBulletCompoundShape final : public btCompoundShape {
public:
    explicit CBulletCompoundShape(int pieces);

    // The tree over every piece added so far, made afresh: first the leaves in the order of the
    // pieces, each with a stand-in box placed so that the tree grows balanced while they go in,
    // then each leaf takes its piece's box and Bullet's top-down build shapes the tree.
    void BuildTree();
    // The most nodes on a way from the root to a leaf; 0 without a tree.
    int GetTreeDepth() const;
};
