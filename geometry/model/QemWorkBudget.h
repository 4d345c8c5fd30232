#pragma once

#include <cstdint>
#include <memory>

#include "geometry/model/QemLimits.h"
#include "geometry/model/QemStream.h"
#include "math/WorkBudget.h"

// The work budget of the scene a file is read for ran out: the file is refused like a format
// error, and whoever reads for the scene says it as the scene's refusal.
class QemAccountRefusal : public QemFormatError {
public:
    using QemFormatError::QemFormatError;
};

// What one model file may still make: its generators (QEM_MAX_MODEL_WORK) and its own data
// (QEM_MAX_MODEL_OWN_GEOMETRY), and, when it is read for a scene, what that scene's work budget
// has left, which every file the scene reads shares. Each step charges an upper bound of its work
// before it runs; a charge beyond what is left refuses the file.
class CQemWorkBudget {
public:
    explicit CQemWorkBudget(std::int64_t limit = QEM_MAX_MODEL_WORK,
                            std::int64_t ownLimit = QEM_MAX_MODEL_OWN_GEOMETRY)
        : m_budget(limit), m_own(ownLimit)
    {
    }

    // The scene's budget, charged besides the file's own from now on; null for none.
    void SetAccount(std::shared_ptr<CWorkBudget> account) { m_account = CWorkCharge(std::move(account), 0); }

    // Generated work (points, triangles, texture pixels, weighed crossings and sweeps). Throws
    // QemFormatError past the file's budget, QemAccountRefusal past the scene's, taking nothing.
    void Charge(std::int64_t work);
    // What the file's own data make (the points and triangles of its shapes, its materials and
    // animation commands); the same refusals.
    void ChargeOwn(std::int64_t units);
    std::int64_t Left() const { return m_budget.Left(); }
    // Everything this file was charged, generated and own.
    std::int64_t Charged() const { return m_budget.Used() + m_own.Used(); }
    // What the scene's budget was charged, for the model to hold while it lives.
    CWorkCharge TakeAccountCharge() { return std::move(m_account); }

private:
    void ChargeAccount(std::int64_t work);

    CWorkBudget m_budget;
    CWorkBudget m_own;
    CWorkCharge m_account;
};
