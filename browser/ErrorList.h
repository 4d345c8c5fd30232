#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The errors of one kind that a run meets (page script errors, files that could not be used),
// each counted. A page that fails on and on (a timer that meets a new error at every tick, a
// refused call that names what it refused) must fill neither the memory nor the user's terminal:
// the first KEPT errors are said as they come and kept, each cut to TEXT_LIMIT bytes; the first
// error past them is followed by one line saying that later ones are only counted.
class CErrorList {
public:
    static constexpr std::size_t KEPT = 100;
    static constexpr std::size_t TEXT_LIMIT = 4096;

    using Say = std::function<void(const std::string&)>;
    // say: where an error kept is said, as a line of prefix and the text, cut; null: kept silently
    // (whoever met the error said it). leftOut: the line said once, at the first error left out.
    CErrorList(Say say, std::string prefix, std::string leftOut)
        : m_say(std::move(say)), m_prefix(std::move(prefix)), m_leftOut(std::move(leftOut))
    {
    }

    void Add(const std::string& text);
    // Counts errors whose texts are not known (they were not recorded where they were met).
    void AddUnknown(std::size_t count);
    std::size_t Count() const { return m_count; }
    std::size_t LeftOut() const { return m_count - m_kept.size(); }
    // The errors kept, in order.
    const std::vector<std::string>& Kept() const { return m_kept; }

    // The text whole when it has at most limit bytes, else its first bytes up to a character's
    // start and how many bytes were left out.
    static std::string Cut(const std::string& text, std::size_t limit = TEXT_LIMIT);

private:
    Say m_say;
    std::string m_prefix;
    std::string m_leftOut;
    std::vector<std::string> m_kept;
    std::size_t m_count = 0;
};
