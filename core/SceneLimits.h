#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/WorkBudget.h"

// What a scene's files and page may make it hold, each charged before it is made: the pieces of
// the collision volumes built from models (each a convex shape of the physics kit, a few hundred
// bytes, and a candidate for contacts) and the particles of its particle systems' pools. A charge
// the scene cannot afford is refused: the volume builds no surface, the system makes no emitter,
// and the scene keeps the first refusal for the player to say (TakeRefusal).
class CSceneLimits {
public:
    static constexpr std::int64_t kPieces = 262144;
    static constexpr std::int64_t kParticles = 200000;

    CSceneLimits();

    // The charge for a volume's pieces or a system's pool; an empty charge (Work() 0) when the
    // scene cannot afford it, the refusal noted. `what` names the element and its file, as the
    // user wrote them ("the collision volume "v" of tris.vtz").
    CWorkCharge ChargePieces(std::int64_t pieces, const std::string& what);
    CWorkCharge ChargeParticles(std::int64_t particles, const std::string& what);

    // The first refusal since the last call, with the number of later ones; empty when none.
    std::string TakeRefusal();

    std::int64_t GetPiecesUsed() const { return m_pieces->Used(); }
    std::int64_t GetParticlesUsed() const { return m_particles->Used(); }

private:
    CWorkCharge Charge(const std::shared_ptr<CWorkBudget>& budget, std::int64_t work, const std::string& what,
                       const char* unit);

    std::shared_ptr<CWorkBudget> m_pieces;
    std::shared_ptr<CWorkBudget> m_particles;
    std::string m_refusal;
    int m_laterRefusals = 0;
};
