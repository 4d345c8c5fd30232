#include "platform/physics/BulletBody.h"

// The sensor a controller is registered on. The sensor keeps the controller in its list; whichever
// of the two goes first undoes both sides.
struct CPhysController::Registration {
    CBulletBody* sensor = nullptr;
};

CPhysController::CPhysController() = default;

CPhysController::~CPhysController()
{
    Detach();
}

void CPhysController::Attach(CPhysBody& sensor)
{
    Detach();
    CBulletBody* body = bullet_body(sensor);
    if (!body || !body->IsActive() || !body->IsSensor()) {
        return;
    }
    m_registration = std::make_shared<Registration>();
    m_registration->sensor = body;
    body->AddController(*this);
}

void CPhysController::Detach()
{
    if (!m_registration) {
        return;
    }
    CBulletBody* sensor = m_registration->sensor;
    m_registration.reset();
    if (sensor) {
        sensor->RemoveController(*this);
    }
}
