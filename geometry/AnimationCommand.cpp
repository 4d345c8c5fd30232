#include "geometry/AnimationCommand.h"

CAnimationCommand::CAnimationCommand(int type, int start, int end, CAnimationCommand* previous)
    : m_type(type), m_start(start), m_end(end), m_previous(previous)
{
    if (previous)
        previous->m_next = this;
}

CAnimationCommand::~CAnimationCommand() = default;
