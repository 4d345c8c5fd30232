/*
 * Checks what CPageWindow passes to a CPageScriptHost and what it writes to its own log. A
 * recording host takes the engine's place. The window forwards only code in languages it accepts,
 * turns a negative delay into zero, and logs every call, refusals and failures included. Without a
 * host, timers still get ids counted from one, and scripts report success.
 */
#include <gtest/gtest.h>

#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"

namespace {

// Records what the window asks of the script engine.
class RecordingHost : public CPageScriptHost {
public:
    // Fails only for "bad(", but always fills the error, so the window must log the message only
    // after a failed run.
    bool RunScript(const std::string& code, std::string& error) override
    {
        calls.push_back("run " + code);
        error = "SyntaxError";
        return code != "bad(";
    }
    std::int32_t StartTimer(const std::string& code, std::int32_t delayMs, bool repeat) override
    {
        calls.push_back(std::string(repeat ? "interval " : "timeout ") + std::to_string(delayMs) + " " + code);
        // Ids are 40 plus the calls made so far: the timeout is the third call (43), the interval
        // the fourth (44).
        return 40 + std::int32_t(calls.size());
    }
    void StopTimer(std::int32_t id) override { calls.push_back("stop " + std::to_string(id)); }
    void SetStatus(const std::string& text) override { calls.push_back("status " + text); }
    std::vector<std::string> calls;
};

TEST(PageWindow, ScriptsAndTimersReachTheEngineInTheirLanguage)
{
    CPageWindow window;
    RecordingHost host;
    window.SetScriptHost(&host);
    // An empty language and javascript or jscript in any case go to the engine. vbscript and perl
    // are refused, logged and never forwarded.
    EXPECT_TRUE(window.ExecScript("f()", ""));
    EXPECT_FALSE(window.ExecScript("bad(", "JavaScript"));
    EXPECT_FALSE(window.ExecScript("MsgBox 1", "vbscript"));
    EXPECT_EQ(window.SetTimeout("t()", 99, "javascript"), 43);
    // The delay of -5 reaches the engine as 0.
    EXPECT_EQ(window.SetInterval("i()", -5, "JScript"), 44);
    EXPECT_EQ(window.SetInterval("i()", 10, "perl"), 0);
    window.ClearTimeout(43);
    window.ClearInterval(44);
    window.SetStatus("Loading ...");
    EXPECT_EQ(window.GetStatus(), "Loading ...");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"run f()", "run bad(", "timeout 99 t()", "interval 0 i()",
                                                    "stop 43", "stop 44", "status Loading ..."}));
    EXPECT_EQ(window.GetLog(),
              (std::vector<std::string>{"execScript: f()", "execScript: bad(", "execScript failed: SyntaxError",
                                        "refused vbscript: MsgBox 1", "setTimeout 43 99: t()", "setInterval 44 0: i()",
                                        "refused perl: i()", "clearTimeout 43", "clearInterval 44",
                                        "status: Loading ..."}));
}

TEST(PageWindow, WithoutAnEngineTimersStillGetIds)
{
    CPageWindow window;
    EXPECT_EQ(window.SetTimeout("a()", 1, "javascript"), 1);
    EXPECT_EQ(window.SetInterval("b()", 1, "javascript"), 2);
    EXPECT_TRUE(window.ExecScript("c()", ""));
    EXPECT_EQ(&window.GetDocument().GetParentWindow(), &window);
    EXPECT_EQ(window.GetDocument().GetReadyState(), "loading");
    EXPECT_EQ(window.GetDocument().GetDocumentElement().GetTagName(), "HTML");
}

} // namespace
