#pragma once

// The Java Runtime Interface as the plug-in and the browser stand-in use it: references,
// identifiers, argument slots and the environment's function table. Every reference is an opaque
// handle that the runtime checks on use; the plug-in never looks inside one.

#include <cstdint>

using jint = std::int32_t;
using jbool = std::uint8_t;
using jfloat = float;
using jsize = std::int32_t;

struct JRIObjectHandle;
struct JRIGlobalHandle;
using jref = JRIObjectHandle*;     // a local reference, valid while the current call runs
using jstring = jref;
using jclass = jref;
using JRIGlobalRef = JRIGlobalHandle*; // kept until disposed

using JRIMethodID = jint;
using JRIFieldID = jint;
// The value every kept identifier takes when its class is released.
constexpr jint JRIUninitialized = -1;

// One argument or result slot of a native call: the peer in the first slot, then the Java
// arguments in order; the result goes back into the first slot.
union JRISlot {
    jref l;
    jint i;
    jfloat f;
    jbool z;
};

struct JRIEnvInterface;
// An environment is a pointer to the runtime's function table (the table's first field lets a
// runtime find its own state again).
using JRIEnv = const JRIEnvInterface*;

// The stub convention: the runtime calls a native through its stub with the argument slots.
using JRINativeStub = void (*)(JRISlot* args, JRIEnv* env);

struct JRIEnvInterface {
    void* runtime; // the runtime's own state

    // Classes and references.
    jclass (*FindClass)(JRIEnv* env, const char* name);
    JRIGlobalRef (*NewGlobalRef)(JRIEnv* env, jref ref);
    void (*DisposeGlobalRef)(JRIEnv* env, JRIGlobalRef global);
    jref (*GetGlobalRef)(JRIEnv* env, JRIGlobalRef global);

    // Members by name and type signature; JRIUninitialized when the class has none such.
    JRIMethodID (*GetMethodID)(JRIEnv* env, jclass clazz, const char* name, const char* signature);
    JRIFieldID (*GetFieldID)(JRIEnv* env, jclass clazz, const char* name, const char* signature);

    // Calls a Java method of obj with argc argument slots; the answer as the method's type.
    jref (*CallMethod)(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);
    jbool (*CallMethodBoolean)(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);
    jint (*CallMethodInt)(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);

    // Exceptions.
    void (*ThrowNew)(JRIEnv* env, jclass clazz, const char* message);
    jref (*ExceptionOccurred)(JRIEnv* env);
    void (*ExceptionClear)(JRIEnv* env);

    // Strings from and to their UTF bytes. The chars stay valid while the current call runs.
    jstring (*NewStringUTF)(JRIEnv* env, const char* bytes, jint length);
    const char* (*GetStringUTFChars)(JRIEnv* env, jstring string);
    jint (*GetStringUTFLength)(JRIEnv* env, jstring string);
};
