#include "core/volumes/Vol.h"

#include "platform/physics/PhysicsKit.h"

CVol::CVol()
{
    m_kind = KIND_VOL;
}

CVol::~CVol() = default;

void CVol::BuildKitShape(CSolid*)
{
    m_kitSurface.reset();
}
