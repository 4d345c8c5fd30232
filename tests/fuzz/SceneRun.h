#pragma once

#include "core/Scene.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "core/solids/Solid.h"

// Runs a scene that was built for 100 ms of its clock in frames of 20 ms, as the player plays it
// without drawing: the physics kit steps what was built, and the emitter of every particle system,
// made and configured on first use as the renderer makes it, spawns and moves its particles.
inline void fuzz_run_scene(CScene& scene)
{
    scene.SetRunning(true);
    for (int ms = 0; ms <= 100; ms += 20) {
        scene.Simulate(ms);
        for (int i = 0; i < scene.GetSolidCount(); ++i) {
            CSolid* solid = scene.GetSolid(i);
            for (int j = 0; solid && j < solid->GetParticleSystemCount(); ++j)
                if (CParticleEmitter* emitter = solid->GetParticleSystem(j)->GetEmitter())
                    emitter->Update(ms);
        }
    }
}
