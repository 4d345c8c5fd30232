#pragma once

// The key names of user events and their Windows virtual-key codes, and the event type names.

// The virtual-key code of a key name (any case); -1 when the name is not in the table.
int key_name_to_code(const char* name);
// The name of a virtual-key code; null when none.
const char* key_code_to_name(int code);

// The event type code of a user-event type name (any case); -1 when unknown.
int event_type_from_name(const char* name);
// The name of a user-event type code; the empty text for 0 and unknown codes.
const char* event_type_name(int type);
