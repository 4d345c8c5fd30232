#pragma once

#include <BulletDynamics/ConstraintSolver/btContactSolverInfo.h>

#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletRelease.h"

// The kit's contact solver settings, given to a Bullet world's solver.
inline void apply_kit_solver_settings(btContactSolverInfo& solver)
{
    // Penetration is always undone by moving the bodies apart, never by speeding them apart, so
    // contacts add no energy: an elastic ball does not bounce higher than it fell from.
    solver.m_splitImpulsePenetrationThreshold = 0.0;
    // Stacks stand when the solver starts from all of the last step's pushes and iterates until
    // they balance: each island alone, so that a settled one stops after a few iterations while a
    // stack that a box just hit goes on (docs/design.md).
    solver.m_warmstartingFactor = 1.0;
    solver.m_numIterations = kSolverIterations;
    solver.m_leastSquaresResidualThreshold = kSolverResidual;
    solver.m_minimumSolverBatchSize = 1;
    solver.m_linearSlop = kLinearSlop;
}
