/*
 * Keeps three shared budgets, for work units, collision pieces and particles. A charge that fits
 * returns a CWorkCharge holding its budget and amount. A charge that does not fit records refusal
 * text, which TakeRefusal hands on once.
 */
#include "core/SceneLimits.h"

CSceneLimits::CSceneLimits()
    : m_work(std::make_shared<CWorkBudget>(kWork)), m_pieces(std::make_shared<CWorkBudget>(kPieces)),
      m_particles(std::make_shared<CWorkBudget>(kParticles))
{
}

void CSceneLimits::SetWorkLimit(std::int64_t units)
{
    // The work limit is replaced only while nothing has been charged to it; after the first charge
    // the call does nothing.
    if (m_work->Used() == 0)
        m_work = std::make_shared<CWorkBudget>(units);
}

CWorkCharge CSceneLimits::ChargeWork(std::int64_t units, const std::string& what)
{
    return Charge(m_work, units, what, "units of work");
}

CWorkCharge CSceneLimits::ChargePieces(std::int64_t pieces, const std::string& what)
{
    return Charge(m_pieces, pieces, what, "collision pieces");
}

CWorkCharge CSceneLimits::ChargeParticles(std::int64_t particles, const std::string& what)
{
    return Charge(m_particles, particles, what, "particles");
}

CWorkCharge CSceneLimits::Charge(const std::shared_ptr<CWorkBudget>& budget, std::int64_t work,
                                 const std::string& what, const char* unit)
{
    if (budget->TryCharge(work))
        return CWorkCharge(budget, work);
    // On refusal the text names the amount asked, what is left and the limit, and an empty
    // CWorkCharge is returned.
    NoteRefusal(what + " asks for " + std::to_string(work) + " " + unit + ", more than the " +
                std::to_string(budget->Left()) + " left of the " + std::to_string(budget->Limit()) +
                " a scene may hold");
    return CWorkCharge();
}

void CSceneLimits::NoteRefusal(const std::string& text)
{
    // Only the first refusal's text is kept; later ones are counted until TakeRefusal.
    if (!m_refusal.empty())
        ++m_laterRefusals;
    else
        m_refusal = text;
}

std::string CSceneLimits::TakeRefusal()
{
    std::string said = std::move(m_refusal);
    // A moved-from string is not guaranteed empty, so it is cleared.
    m_refusal.clear();
    if (!said.empty() && m_laterRefusals > 0)
        said += " (and " + std::to_string(m_laterRefusals) + " more " + (m_laterRefusals == 1 ? "was" : "were") +
                " refused)";
    m_laterRefusals = 0;
    return said;
}
