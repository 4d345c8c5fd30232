#pragma once

#include <span>

#include "hosts/plugin/JavaClass.h"

// The members the registration looks up in the three Java classes, with the type signatures as
// registered. The indices below name the few members the plug-in calls.

// VantriPlayer: fields, Java methods, then the natives in registration order.
enum VantriPlayerMember {
    VP_EXEC_SCRIPT = 22,          // execScript (Ljava/lang/String;)Ljava/lang/Object;
    VP_GET_ERROR_EXEC_SCRIPT = 14, // getErrorExecScript ()Z
    VP_GET_TIMER_ID = 25           // getTimerId ()I
};
std::span<const JavaMember> java_vantri_player_members();

// netscape/plugin/Plugin.
enum PluginMember {
    PL_GET_PEER = 2 // getPeer ()I
};
std::span<const JavaMember> java_plugin_members();

// java/lang/Object.
std::span<const JavaMember> java_object_members();
