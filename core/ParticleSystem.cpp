#include "core/ParticleSystem.h"

#include "core/Solid.h"

CParticleSystem::CParticleSystem(CScene* scene) : m_scene(scene)
{
    m_kind = KIND_PARTICLE_SYSTEM;
}

CParticleSystem::~CParticleSystem()
{
    if (m_owner)
        m_owner->RemoveParticleSystem(this).release();
}
