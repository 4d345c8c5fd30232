#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/events/KeyNames.h"
#include "core/settings/Limit.h"
#include "core/events/ProximityEvent.h"
#include "core/volumes/VolBounding.h"
#include "support/GeneratedLocale.h"

// Keywords of scene files compare without regard to ASCII case on any process locale. Under a
// Turkish locale the C library's case-blind comparison matches neither "I" with "i" nor "i" with
// "I": a host application that switched the locale would lose "INOUT", "Collidable", "INSERT".
TEST(KeywordCase, AsciiCaseIsIgnoredUnderATurkishLocale)
{
    GeneratedLocale turkish("tr_TR", "UTF-8");
    if (!turkish.IsActive())
        GTEST_SKIP() << "no Turkish locale could be built";

    struct Case {
        const char* text;
        std::function<int(const char*)> read;
        int expected;
    };
    const Case cases[] = {
        {"INOUT", [](const char* t) { CProximityEvent e; e.SetWhen("in"); e.SetWhen(t); return e.GetWhen(); }, 2},
        {"In", [](const char* t) { CProximityEvent e; e.SetWhen("out"); e.SetWhen(t); return e.GetWhen(); }, 0},
        {"COLLIDABLE", [](const char* t) { CLimit l; l.SetEffect("none"); l.SetEffect(t); return l.GetEffect(); },
         CLimit::EFFECT_COLLIDABLE},
        {"CYCLE", [](const char* t) { CLimit l; l.SetEffect(t); return l.GetEffect(); }, CLimit::EFFECT_CYCLE},
        {"BSPHERE", [](const char* t) { CVolBounding v("v"); v.SetBoundingType(t); return v.GetBoundingType(); }, 1},
        {"INSERT", [](const char* t) { return key_name_to_code(t); }, 45},
        {"Left_Click_Down", [](const char* t) { return event_type_from_name(t) > 0 ? 1 : 0; }, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(c.text), c.expected) << c.text;
}
