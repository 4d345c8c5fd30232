#include "core/forces/ArchimedeanForce.h"

CArchimedeanForce::CArchimedeanForce(CScene* scene) : CSolidForce(scene) {}

CArchimedeanForce::~CArchimedeanForce() = default;

std::string CArchimedeanForce::GetAttribute(const std::string&)
{
    return std::string();
}

void CArchimedeanForce::SetLiquidPlane(const Point& p)
{
    m_liquidPlane = p;
    m_liquidPlane.Normalize();
}

void CArchimedeanForce::SetVolCenter(const Point& p)
{
    m_volCenter = p;
    m_volCenter.Normalize();
}
