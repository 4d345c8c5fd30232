// A page's timers in vantri-browser's own loop, headless: the page sets n timers with setTimeout
// (counter "set_us": real time per call) and the browser runs until every one has fired once
// ("fire_us": real time per callback), or the page sets n zero-delay intervals and the browser
// runs them for 100 ms of virtual time, ten ticks each ("tick_us": real time per callback). The
// cost per timer stays flat from 1,000 to 100,000 timers when setting, clearing and firing a
// timer cost the logarithm of their number (or less).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "browser/Browser.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A headless page without embedded instances; null with the reason when it cannot open.
std::unique_ptr<CBrowser> open_page(const BenchFolder& folder, std::string& error)
{
    BrowserConfig config;
    config.headless = true;
    config.baseFolder = folder.Path();
    config.keepLog = false;
    // What a callback costs the browser's loop, at any number of timers: the page's bound on
    // callbacks a second of its clock would make the larger counts wait.
    config.timerCallbacks = 0;
    auto browser = std::make_unique<CBrowser>(config);
    if (!browser->Open(error))
        return nullptr;
    if (!browser->RunScript("var fired = 0; function f() { ++fired; }", &error))
        return nullptr;
    return browser;
}

void BM_PageTimeouts(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchFolder folder("vt-timer-bench");
    std::string error;
    std::unique_ptr<CBrowser> browser = open_page(folder, error);
    if (!browser) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string set = "for (var i = 0; i < " + std::to_string(n) + "; ++i) setTimeout(f, 10);";
    double setting = 0.0, firing = 0.0;
    for (auto _ : state) {
        browser->RunScript("fired = 0;");
        auto start = Clock::now();
        browser->RunScript(set, &error);
        const double set_s = seconds_since(start);
        start = Clock::now();
        browser->Run(20);
        const double fire_s = seconds_since(start);
        setting += set_s;
        firing += fire_s;
        state.SetIterationTime(set_s + fire_s);
        if (browser->GetPage().GetGlobalText("fired") != std::to_string(n)) {
            state.SkipWithError(("not every timer fired: " + error).c_str());
            return;
        }
    }
    const double calls = double(state.iterations()) * n;
    state.counters["timers"] = n;
    state.counters["set_us"] = setting * 1e6 / calls;
    state.counters["fire_us"] = firing * 1e6 / calls;
}

void BM_PageIntervals(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchFolder folder("vt-timer-bench");
    std::string error;
    std::unique_ptr<CBrowser> browser = open_page(folder, error);
    if (!browser || !browser->RunScript("for (var i = 0; i < " + std::to_string(n) + "; ++i) setInterval(f, 0);", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    browser->Run(10); // the first ticks
    double running = 0.0;
    for (auto _ : state) {
        browser->RunScript("fired = 0;");
        const auto start = Clock::now();
        browser->Run(100);
        const double elapsed = seconds_since(start);
        running += elapsed;
        state.SetIterationTime(elapsed);
        if (browser->GetPage().GetGlobalText("fired") != std::to_string(10 * n)) {
            state.SkipWithError("an interval missed a tick");
            return;
        }
    }
    state.counters["timers"] = n;
    state.counters["tick_us"] = running * 1e6 / (double(state.iterations()) * 10.0 * n);
}

BENCHMARK(BM_PageTimeouts)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageIntervals)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
