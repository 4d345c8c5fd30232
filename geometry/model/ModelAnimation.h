#pragma once

#include <memory>
#include <vector>

#include "geometry/model/AnimationCommand.h"

// The key-framed animation of a binary model: commands over frame ranges, counted in frames drawn.
class CModelAnimation {
public:
    CModelAnimation();
    CModelAnimation(const CModelAnimation&) = delete;
    CModelAnimation& operator=(const CModelAnimation&) = delete;
    virtual ~CModelAnimation();

    // Stores both and the duration (frame count x 1000 / rate ms); a rate of 0 or below gives a
    // duration of 0 instead of a division by zero.
    void SetTiming(int frameCount, int rate);
    // Takes ownership; the first command added becomes the head of the list.
    void AddCommand(std::unique_ptr<CAnimationCommand> command);
    // Writes the matrix of the current frame (16 floats, row r column c at 4r + c) and advances
    // the frame, wrapping to 0 at the frame count; returns 1. The active commands are composed
    // from the head of the list: a SPIN on the left of the matrix built so far, every other
    // command on the right.
    int NextFrame(float* matrix);
    // The matrix of a frame without advancing.
    void FrameMatrix(int frame, float* matrix) const;

    CAnimationCommand* GetLastCommand() const { return m_commands.empty() ? nullptr : m_commands.back().get(); }

    int GetFrameCount() const { return m_frameCount; }
    int GetCurrentFrame() const { return m_currentFrame; }
    int GetRate() const { return m_rate; }
    int GetDuration() const { return m_duration; }
    int GetCommandCount() const { return m_commandCount; }
    void SetCommandCount(int n) { m_commandCount = n; }
    CAnimationCommand* GetFirstCommand() const { return m_first; }

protected:
    int m_frameCount = 0;
    int m_currentFrame = 0;
    int m_rate = 0;
    int m_commandCount = 0;
    int m_duration = 0;
    CAnimationCommand* m_first = nullptr; // head of the linked list, owned through m_commands
    // Owned in a flat list so that a long command list is released without deep recursion and
    // without trusting the announced command count.
    std::vector<std::unique_ptr<CAnimationCommand>> m_commands;
};
