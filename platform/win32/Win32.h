#pragma once

// The window layer as the player's window code includes it: the Win32 user interface and GDI
// calls it needs, written for this platform.

#include "platform/win32/Cursor.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Win32Constants.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Window.h"
