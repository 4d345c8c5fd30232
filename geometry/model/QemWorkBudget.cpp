/*
 * Charges one model file's work to its file budget and, when a scene account is set, to that
 * shared account. There are two file pools: generated work through Charge and the file's own data
 * through ChargeOwn. Each charge is checked against the file pool first, then charged to the scene
 * account, and only then taken from the file pool. Either refusal throws before the file pool
 * changes.
 */
#include "geometry/model/QemWorkBudget.h"

#include <algorithm>
#include <string>

void CQemWorkBudget::Charge(std::int64_t work)
{
    // Negative estimates count as zero, so a charge never gives units back.
    work = std::max<std::int64_t>(work, 0);
    if (work > m_budget.Left())
        throw QemFormatError("the model asks for more generated geometry than the work budget of a model file (" +
                             std::to_string(m_budget.Limit()) +
                             " units: points, triangles, texture pixels, weighed crossings and sweeps)");
    // The scene account goes first, so a scene refusal leaves the file pool as it was. The check
    // above already made room for this charge.
    ChargeAccount(work);
    m_budget.TryCharge(work);
}

void CQemWorkBudget::ChargeOwn(std::int64_t units)
{
    units = std::max<std::int64_t>(units, 0);
    if (units > m_own.Left())
        throw QemFormatError("the model's own data make more points, triangles and records than a model file "
                             "may (" + std::to_string(m_own.Limit()) + ")");
    ChargeAccount(units);
    m_own.TryCharge(units);
}

void CQemWorkBudget::ChargeAccount(std::int64_t work)
{
    // Without a scene's budget nothing more is charged.
    const CWorkBudget* scene = m_account.Budget();
    if (!scene || m_account.TryAdd(work))
        return;
    // The figure adds this account's recorded work to what the scene has left.
    throw QemAccountRefusal("the model asks for more than the " + std::to_string(scene->Left() + m_account.Work()) +
                            " units of work left of the " + std::to_string(scene->Limit()) +
                            " a scene may hold (points, triangles, texture pixels, weighed crossings and sweeps, "
                            "materials and animation commands)");
}
