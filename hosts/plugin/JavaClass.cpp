#include "hosts/plugin/JavaClass.h"

CJavaClass::CJavaClass(const char* name, std::span<const JavaMember> members)
    : m_name(name), m_members(members), m_ids(members.size(), JRIUninitialized)
{
}

jclass CJavaClass::Use(JRIEnv* env)
{
    if (!env || !*env)
        return nullptr;
    const JRIEnvInterface& f = **env;
    if (m_global)
        return f.GetGlobalRef(env, m_global);
    jclass clazz = f.FindClass(env, m_name);
    if (!clazz) {
        if (jclass notFound = f.FindClass(env, "java/lang/ClassNotFoundException"))
            f.ThrowNew(env, notFound, m_name);
        return nullptr;
    }
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const JavaMember& m = m_members[i];
        m_ids[i] = m.isField ? f.GetFieldID(env, clazz, m.name, m.signature)
                             : f.GetMethodID(env, clazz, m.name, m.signature);
    }
    m_global = f.NewGlobalRef(env, clazz);
    return clazz;
}

void CJavaClass::Unuse(JRIEnv* env)
{
    if (!m_global)
        return;
    for (jint& id : m_ids)
        id = JRIUninitialized;
    if (env && *env)
        (*env)->DisposeGlobalRef(env, m_global);
    m_global = nullptr;
}

jint CJavaClass::GetId(int index) const
{
    if (index < 0 || std::size_t(index) >= m_ids.size())
        return JRIUninitialized;
    return m_ids[std::size_t(index)];
}
