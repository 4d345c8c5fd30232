#include "core/events/KeyNames.h"

#include "math/AsciiText.h"

namespace {

struct KeyName {
    const char* name;
    int code;
};

const KeyName kKeys[] = {
    {"back", 8},         {"tab", 9},           {"enter", 13},       {"shift", 16},       {"ctrl", 17},
    {"alt", 18},         {"pause", 19},        {"capital", 20},     {"esc", 27},         {"space", 32},
    {"left", 37},        {"up", 38},           {"right", 39},       {"down", 40},        {"insert", 45},
    {"del", 46},         {"pad0", 96},         {"pad1", 97},        {"pad2", 98},        {"pad3", 99},
    {"pad4", 100},       {"pad5", 101},        {"pad6", 102},       {"pad7", 103},       {"pad8", 104},
    {"pad9", 105},       {"mult", 106},        {"add", 107},        {"sub", 109},        {"decimal", 110},
    {"div", 111},        {"f1", 112},          {"f2", 113},         {"f3", 114},         {"f4", 115},
    {"f5", 116},         {"f6", 117},          {"f7", 118},         {"f8", 119},         {"f9", 120},
    {"f10", 121},        {"f11", 122},         {"f12", 123},        {"numlock", 144},    {"scroll", 145},
    {"left_shift", 160}, {"right_shift", 161}, {"left_ctrl", 162},  {"right_ctrl", 163}, {"left_menu", 164},
    {"right_menu", 165},
};

const char* const kEventNames[] = {
    "",                  // 0
    "left_click_up",     // 1
    "right_click_up",    // 2
    "middle_click_up",   // 3
    "left_click_down",   // 4
    "right_click_down",  // 5
    "middle_click_down", // 6
    nullptr,             // 7 not used
    "key_up",            // 8
    "key_down",          // 9
    "mouse_move",        // 10
    "mouse_over",        // 11
    "mouse_out",         // 12
    "mouse_wheel",       // 13
};

} // namespace

int key_name_to_code(const char* name)
{
    if (!name)
        return -1;
    for (const KeyName& k : kKeys) {
        if (ascii_equal_nocase(k.name, name))
            return k.code;
    }
    return -1;
}

const char* key_code_to_name(int code)
{
    for (const KeyName& k : kKeys) {
        if (k.code == code)
            return k.name;
    }
    return nullptr;
}

int event_type_from_name(const char* name)
{
    if (!name)
        return -1;
    for (int i = 1; i < int(sizeof kEventNames / sizeof kEventNames[0]); ++i) {
        if (kEventNames[i] && ascii_equal_nocase(kEventNames[i], name))
            return i;
    }
    return -1;
}

const char* event_type_name(int type)
{
    if (type < 0 || type >= int(sizeof kEventNames / sizeof kEventNames[0]) || !kEventNames[type])
        return "";
    return kEventNames[type];
}
