/*
 * Base of forces given by one vector, reported as the "vector" attribute; gravity and wind
 * overwrite the kind.
 */
#include "core/forces/VectorForce.h"

CVectorForce::CVectorForce(CScene* scene) : CForce(scene)
{
    m_kind = KIND_VECTOR_FORCE;
}

CVectorForce::~CVectorForce() = default;

std::string CVectorForce::GetAttribute(const std::string& name)
{
    if (name == "vector")
        return m_vector.ToString();
    return CForce::GetAttribute(name);
}
