#pragma once

// Event type codes, shared by the scene, the view, the player and the control.
// A user event is one whose code is not a timer, collide or proximity code.
enum EventType : int {
    EVENT_NONE = 0, // a user event without "eventType"
    EVENT_LEFT_CLICK_UP = 1,
    EVENT_RIGHT_CLICK_UP = 2,
    EVENT_MIDDLE_CLICK_UP = 3,
    EVENT_LEFT_CLICK_DOWN = 4,
    EVENT_RIGHT_CLICK_DOWN = 5,
    EVENT_MIDDLE_CLICK_DOWN = 6,
    EVENT_KEY_UP = 8,
    EVENT_KEY_DOWN = 9,
    EVENT_MOUSE_MOVE = 10,
    EVENT_MOUSE_OVER = 11,
    EVENT_MOUSE_OUT = 12,
    EVENT_MOUSE_WHEEL = 13,
    EVENT_TIMER = 14,
    EVENT_COLLIDE = 15,
    EVENT_PROXIMITY = 16,
};

inline bool event_type_is_user(int type)
{
    return type != EVENT_TIMER && type != EVENT_COLLIDE && type != EVENT_PROXIMITY;
}
