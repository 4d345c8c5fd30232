#pragma once

// One command of a model animation, active for start <= frame < end; the base class is the WAIT
// command. Commands are owned by their CModelAnimation and linked in file order.
class CAnimationCommand {
public:
    static constexpr int WAIT = 0;
    static constexpr int SPIN = 1;
    static constexpr int MOVE = 2;
    static constexpr int FOGA = 3;
    static constexpr int SCAL = 4;

    // Links previous->next to the new command when a previous command is given.
    CAnimationCommand(int type, int start, int end, CAnimationCommand* previous);
    CAnimationCommand(const CAnimationCommand&) = delete;
    CAnimationCommand& operator=(const CAnimationCommand&) = delete;
    virtual ~CAnimationCommand();

    // 1 when the command contributes a transform at this frame (written to the 16 floats of
    // matrix, row r column c at index 4r + c), 0 otherwise. The WAIT command contributes the
    // identity while it is active.
    virtual int Evaluate(int frame, float* matrix) const;

    bool IsActive(int frame) const { return m_start <= frame && frame < m_end; }
    // Progress through the active frames: 0 at the start frame, 1 at the last active frame
    // (end - 1). A command active for a single frame is at 1 there.
    double Progress(int frame) const;

    static void SetIdentity(float* matrix);

    int GetType() const { return m_type; }
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    CAnimationCommand* GetPrevious() const { return m_previous; }
    CAnimationCommand* GetNext() const { return m_next; }

protected:
    int m_type;
    int m_start;
    int m_end;
    CAnimationCommand* m_previous; // not owned
    CAnimationCommand* m_next = nullptr;
};
