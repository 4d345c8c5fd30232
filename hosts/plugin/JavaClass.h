#pragma once

#include <span>
#include <vector>

#include "platform/jri/JavaClassMembers.h"
#include "platform/jri/JriTypes.h"

// One Java class the plug-in registers with the browser's Java runtime: its global reference
// and the identifiers of its members, in the order of the member table.
class CJavaClass {
public:
    CJavaClass(const char* name, std::span<const JavaMember> members);
    CJavaClass(const CJavaClass&) = delete;
    CJavaClass& operator=(const CJavaClass&) = delete;

    // Registers the class once and answers it; a class the runtime does not know raises
    // java/lang/ClassNotFoundException with the class name and answers null.
    jclass Use(JRIEnv* env);
    // Drops the global reference and resets every identifier to JRIUninitialized.
    void Unuse(JRIEnv* env);

    bool IsRegistered() const { return m_global != nullptr; }
    JRIGlobalRef GetGlobal() const { return m_global; }
    // The identifier of member index; JRIUninitialized when not registered.
    jint GetId(int index) const;
    const char* GetName() const { return m_name; }

private:
    const char* m_name;
    std::span<const JavaMember> m_members;
    std::vector<jint> m_ids;
    JRIGlobalRef m_global = nullptr;
};
