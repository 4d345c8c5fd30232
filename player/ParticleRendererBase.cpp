/*
 * Gives the abstract particle renderer its out-of-line, defaulted virtual destructor.
 */
#include "player/ParticleRendererBase.h"

CParticleRendererBase::~CParticleRendererBase() = default;
