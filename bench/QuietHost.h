#pragma once

#include <cstdint>
#include <string>

#include "player/Player.h"

// A host that accepts every request and does nothing with it: the benchmarks time the scene's own
// work, not a page's.
class QuietHost : public CPlayer {
public:
    void CreateSceneDocument() override {}
    void ClearInterval(std::int32_t) override {}
    void ClearTimeout(std::int32_t) override {}
    void ShowStatus(const std::string&) override {}
    std::int32_t ExecScript(const std::string&) override { return 0; }
    void RequestDownload(const std::string&, CSceneElement*) override {}
    void OpenLink(const std::string&) override {}
    std::int32_t SetTimeout(const std::string&, float) override { return 1; }
    std::int32_t SetInterval(const std::string&, float) override { return 1; }
};
