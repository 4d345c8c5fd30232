#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/JavaObject.h"
#include "platform/jri/JriTypes.h"

// The browser's Java runtime as the plug-in reaches it through the Java Runtime Interface: the
// classes the page's Java side delivers (java/lang/Object, java/lang/String, the exception
// classes, netscape/plugin/Plugin, netscape/javascript/JSObject, VantriPlayer), references,
// member identifiers, method calls and strings.
//
// References are numbers that the runtime looks up on every use, so a stale or made-up one is
// refused, never followed. Local references live until the frame they were made in is popped;
// permanent ones (classes, peers) as long as their object.
class CJavaRuntime {
public:
    CJavaRuntime();
    CJavaRuntime(const CJavaRuntime&) = delete;
    CJavaRuntime& operator=(const CJavaRuntime&) = delete;
    ~CJavaRuntime();

    JRIEnv* GetEnv() { return &m_env; }

    // A runtime without the class (FindClass then answers null), as when a page lacks its Java
    // side.
    void RemoveClass(const std::string& name);
    int FindClassIndex(const std::string& name) const;
    bool IsSubclass(int classIndex, int baseIndex) const;

    // A permanent reference to a new object that stays until ReleasePermanent.
    jref AddPermanent(std::shared_ptr<CJavaObject> object);
    void ReleasePermanent(jref ref);

    // Local frames: references made after PushFrame go with the matching PopFrame.
    std::size_t PushFrame() const { return m_locals.size(); }
    void PopFrame(std::size_t mark);
    jref NewLocal(std::shared_ptr<CJavaObject> object);

    // The object a reference names; null for an unknown reference.
    CJavaObject* Resolve(jref ref) const;
    jstring NewString(const std::string& bytes);
    // The bytes of a string reference; false when it names no string.
    bool GetString(jref ref, std::string& out) const;

    // The pending exception, as "class: message"; empty when none.
    std::string GetPendingException() const;
    void ClearException() { m_exception.reset(); }
    // The pending exception's class, in Java's dotted form ("java.lang.IllegalArgumentException"),
    // and its message; the exception is then cleared. False when none is pending.
    bool TakeException(std::string& className, std::string& message);

    int GetLiveReferenceCount() const { return int(m_refs.size()); }
    int GetGlobalCount() const { return int(m_globals.size()); }
    // How often FindClass was asked for the class.
    int GetFindClassCount(const std::string& name) const;

private:
    struct JavaClassInfo {
        std::string name;
        int super;
        std::vector<std::pair<std::string, std::string>> methods; // name, signature
        std::vector<std::pair<std::string, std::string>> fields;
        bool present = true;
        int findCount = 0;
        jref classRef = nullptr;
    };
    struct MemberId {
        int classIndex;
        std::string name;
        std::string signature;
    };

    int AddClass(const std::string& name, int super);
    jref NewRef(std::shared_ptr<CJavaObject> object);
    JRISlot Call(jref obj, JRIMethodID method, const JRISlot* args, int argc);

    static CJavaRuntime& Of(JRIEnv* env);
    static jclass JFindClass(JRIEnv* env, const char* name);
    static JRIGlobalRef JNewGlobalRef(JRIEnv* env, jref ref);
    static void JDisposeGlobalRef(JRIEnv* env, JRIGlobalRef global);
    static jref JGetGlobalRef(JRIEnv* env, JRIGlobalRef global);
    static JRIMethodID JGetMethodID(JRIEnv* env, jclass clazz, const char* name, const char* signature);
    static JRIFieldID JGetFieldID(JRIEnv* env, jclass clazz, const char* name, const char* signature);
    static jref JCallMethod(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);
    static jbool JCallMethodBoolean(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);
    static jint JCallMethodInt(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc);
    static void JThrowNew(JRIEnv* env, jclass clazz, const char* message);
    static jref JExceptionOccurred(JRIEnv* env);
    static void JExceptionClear(JRIEnv* env);
    static jstring JNewStringUTF(JRIEnv* env, const char* bytes, jint length);
    static const char* JGetStringUTFChars(JRIEnv* env, jstring string);
    static jint JGetStringUTFLength(JRIEnv* env, jstring string);

    JRIEnvInterface m_table;
    JRIEnv m_env;
    std::vector<JavaClassInfo> m_classes;
    std::vector<MemberId> m_methods;
    std::vector<MemberId> m_fields;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CJavaObject>> m_refs;
    std::vector<std::uintptr_t> m_locals;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CJavaObject>> m_globals;
    std::uintptr_t m_nextRef = 0x1000;
    std::shared_ptr<CJavaThrowable> m_exception;
};
