/*
 * Counts every error and keeps the first KEPT, cut; the left-out line is said once, by whichever
 * of Add or AddUnknown first makes LeftOut nonzero.
 */
#include "browser/ErrorList.h"

void CErrorList::Add(const std::string& text)
{
    ++m_count;
    if (m_kept.size() < KEPT) {
        m_kept.push_back(Cut(text));
        if (m_say)
            m_say(m_prefix + m_kept.back());
        return;
    }
    if (LeftOut() == 1 && m_say && !m_leftOut.empty())
        m_say(m_leftOut);
}

void CErrorList::AddUnknown(std::size_t count)
{
    const bool firstLeftOut = LeftOut() == 0 && count > 0;
    m_count += count;
    if (firstLeftOut && m_say && !m_leftOut.empty())
        m_say(m_leftOut);
}

std::string CErrorList::Cut(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Not inside a UTF-8 sequence: back to the byte that starts a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return text.substr(0, end) + "... (" + std::to_string(text.size() - end) + " more bytes)";
}
