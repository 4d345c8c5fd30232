#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/WorkBudget.h"

// What a scene's files and page may make it hold, each charged before it is made:
// - the work of building and drawing what they describe, in units of about one point or triangle
//   made (some 0.3 microseconds and 55 bytes): every model file the scene reads, under whatever
//   URL, what each drawn instance of a model or a text holds, what a text builds;
// - the pieces of the collision volumes built from models (each a convex shape of the physics
//   kit, a few hundred bytes, and a candidate for contacts);
// - the particles of its particle systems' pools.
// A charge the scene cannot afford is refused: what asked for it is not made (a model is left
// empty, a volume builds no surface, a system makes no emitter, a drawable draws nothing), and the
// scene keeps the first refusal for the player to say (TakeRefusal). docs/design.md, "What a scene
// may hold", lists every charge.
class CSceneLimits {
public:
    static constexpr std::int64_t kWork = std::int64_t(16) << 20;
    static constexpr std::int64_t kPieces = 262144;
    static constexpr std::int64_t kParticles = 200000;

    CSceneLimits();

    // The charge for work, a volume's pieces or a system's pool; an empty charge (Work() 0) when
    // the scene cannot afford it, the refusal noted. `what` names the element and its file, as
    // the user wrote them ("the collision volume "v" of tris.vtz").
    CWorkCharge ChargeWork(std::int64_t units, const std::string& what);
    CWorkCharge ChargePieces(std::int64_t pieces, const std::string& what);
    CWorkCharge ChargeParticles(std::int64_t particles, const std::string& what);

    // The budget of work itself, for what charges it as it goes and says its own refusal (a model
    // file read for the scene: CQEMReader::SetWorkAccount).
    const std::shared_ptr<CWorkBudget>& GetWorkBudget() const { return m_work; }
    // A refusal said where the charge was made (a model file the reader refused for the scene's
    // work, named by its URL): kept as the charges' own.
    void NoteRefusal(const std::string& text);

    // The first refusal since the last call, with the number of later ones; empty when none.
    std::string TakeRefusal();

    // Test hook: a scene that may hold less (or more) work; only before anything is charged.
    void SetWorkLimit(std::int64_t units);

    std::int64_t GetWorkUsed() const { return m_work->Used(); }
    std::int64_t GetPiecesUsed() const { return m_pieces->Used(); }
    std::int64_t GetParticlesUsed() const { return m_particles->Used(); }

private:
    CWorkCharge Charge(const std::shared_ptr<CWorkBudget>& budget, std::int64_t work, const std::string& what,
                       const char* unit);

    std::shared_ptr<CWorkBudget> m_work;
    std::shared_ptr<CWorkBudget> m_pieces;
    std::shared_ptr<CWorkBudget> m_particles;
    std::string m_refusal;
    int m_laterRefusals = 0;
};
