#include "browser/JavaRuntime.h"

#include <algorithm>
#include <span>

#include "platform/jri/JavaClassMembers.h"

namespace {

jref to_ref(std::uintptr_t id)
{
    return reinterpret_cast<jref>(id);
}

std::uintptr_t to_id(const void* ref)
{
    return reinterpret_cast<std::uintptr_t>(ref);
}

} // namespace

CJavaRuntime::CJavaRuntime()
{
    m_table = JRIEnvInterface{this,
                              JFindClass,
                              JNewGlobalRef,
                              JDisposeGlobalRef,
                              JGetGlobalRef,
                              JGetMethodID,
                              JGetFieldID,
                              JCallMethod,
                              JCallMethodBoolean,
                              JCallMethodInt,
                              JThrowNew,
                              JExceptionOccurred,
                              JExceptionClear,
                              JNewStringUTF,
                              JGetStringUTFChars,
                              JGetStringUTFLength};
    m_env = &m_table;

    // Each class declares the members of the table the plug-in registers from.
    auto declare_members = [](JavaClassInfo& info, std::span<const JavaMember> members) {
        for (const JavaMember& m : members)
            (m.isField ? info.fields : info.methods).emplace_back(m.name, m.signature);
    };
    int object = AddClass("java/lang/Object", -1);
    declare_members(m_classes[std::size_t(object)], kJavaObjectMembers);
    AddClass("java/lang/Class", object);
    AddClass("java/lang/String", object);
    int throwable = AddClass("java/lang/Throwable", object);
    int exception = AddClass("java/lang/Exception", throwable);
    AddClass("java/lang/ClassNotFoundException", exception);
    int runtimeException = AddClass("java/lang/RuntimeException", exception);
    AddClass("java/lang/IllegalArgumentException", runtimeException);
    AddClass("netscape/javascript/JSObject", object);
    int plugin = AddClass("netscape/plugin/Plugin", object);
    declare_members(m_classes[std::size_t(plugin)], kJavaPluginMembers);
    int vantri = AddClass("VantriPlayer", plugin);
    declare_members(m_classes[std::size_t(vantri)], kJavaVantriPlayerMembers);
    int classClass = FindClassIndex("java/lang/Class");
    for (std::size_t i = 0; i < m_classes.size(); ++i)
        m_classes[i].classRef = AddPermanent(std::make_shared<CJavaClassObject>(classClass, int(i)));
}

CJavaRuntime::~CJavaRuntime() = default;

int CJavaRuntime::AddClass(const std::string& name, int super)
{
    JavaClassInfo info;
    info.name = name;
    info.super = super;
    m_classes.push_back(std::move(info));
    return int(m_classes.size()) - 1;
}

void CJavaRuntime::RemoveClass(const std::string& name)
{
    int index = FindClassIndex(name);
    if (index >= 0)
        m_classes[std::size_t(index)].present = false;
}

int CJavaRuntime::FindClassIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_classes.size(); ++i)
        if (m_classes[i].name == name)
            return int(i);
    return -1;
}

bool CJavaRuntime::IsSubclass(int classIndex, int baseIndex) const
{
    for (int c = classIndex; c >= 0 && std::size_t(c) < m_classes.size(); c = m_classes[std::size_t(c)].super)
        if (c == baseIndex)
            return true;
    return false;
}

int CJavaRuntime::GetFindClassCount(const std::string& name) const
{
    int index = FindClassIndex(name);
    return index < 0 ? 0 : m_classes[std::size_t(index)].findCount;
}

// --- references

jref CJavaRuntime::NewRef(std::shared_ptr<CJavaObject> object)
{
    if (!object)
        return nullptr;
    std::uintptr_t id = m_nextRef++;
    m_refs.emplace(id, std::move(object));
    return to_ref(id);
}

jref CJavaRuntime::AddPermanent(std::shared_ptr<CJavaObject> object)
{
    return NewRef(std::move(object));
}

void CJavaRuntime::ReleasePermanent(jref ref)
{
    m_refs.erase(to_id(ref));
}

jref CJavaRuntime::NewLocal(std::shared_ptr<CJavaObject> object)
{
    jref ref = NewRef(std::move(object));
    if (ref)
        m_locals.push_back(to_id(ref));
    return ref;
}

void CJavaRuntime::PopFrame(std::size_t mark)
{
    while (m_locals.size() > mark) {
        m_refs.erase(m_locals.back());
        m_locals.pop_back();
    }
}

CJavaObject* CJavaRuntime::Resolve(jref ref) const
{
    auto it = m_refs.find(to_id(ref));
    return it == m_refs.end() ? nullptr : it->second.get();
}

jstring CJavaRuntime::NewString(const std::string& bytes)
{
    return NewLocal(std::make_shared<CJavaString>(FindClassIndex("java/lang/String"), bytes));
}

bool CJavaRuntime::GetString(jref ref, std::string& out) const
{
    auto* s = dynamic_cast<CJavaString*>(Resolve(ref));
    if (!s)
        return false;
    out = s->GetBytes();
    return true;
}

std::string CJavaRuntime::GetPendingException() const
{
    if (!m_exception)
        return std::string();
    return m_classes[std::size_t(m_exception->GetClassIndex())].name + ": " + m_exception->GetMessage();
}

bool CJavaRuntime::TakeException(std::string& className, std::string& message)
{
    if (!m_exception)
        return false;
    className = m_classes[std::size_t(m_exception->GetClassIndex())].name;
    std::replace(className.begin(), className.end(), '/', '.');
    message = m_exception->GetMessage();
    m_exception.reset();
    return true;
}

// --- calls

JRISlot CJavaRuntime::Call(jref obj, JRIMethodID method, const JRISlot* args, int argc)
{
    JRISlot result;
    result.l = nullptr;
    CJavaObject* object = Resolve(obj);
    if (!object || method < 0 || std::size_t(method) >= m_methods.size() || argc < 0 || (argc > 0 && !args))
        return result;
    const MemberId& m = m_methods[std::size_t(method)];
    if (!IsSubclass(object->GetClassIndex(), m.classIndex))
        return result;
    // Keep the object alive while its method runs, whatever the method does to references.
    std::shared_ptr<CJavaObject> keep = m_refs.find(to_id(obj))->second;
    keep->Invoke(*this, m.name + m.signature, args, argc, result);
    return result;
}

// --- the interface table

CJavaRuntime& CJavaRuntime::Of(JRIEnv* env)
{
    return *static_cast<CJavaRuntime*>((*env)->runtime);
}

jclass CJavaRuntime::JFindClass(JRIEnv* env, const char* name)
{
    CJavaRuntime& rt = Of(env);
    int index = name ? rt.FindClassIndex(name) : -1;
    if (index < 0)
        return nullptr;
    JavaClassInfo& info = rt.m_classes[std::size_t(index)];
    ++info.findCount;
    return info.present ? info.classRef : nullptr;
}

JRIGlobalRef CJavaRuntime::JNewGlobalRef(JRIEnv* env, jref ref)
{
    CJavaRuntime& rt = Of(env);
    auto it = rt.m_refs.find(to_id(ref));
    if (it == rt.m_refs.end())
        return nullptr;
    std::uintptr_t id = rt.m_nextRef++;
    rt.m_globals.emplace(id, it->second);
    return reinterpret_cast<JRIGlobalRef>(id);
}

void CJavaRuntime::JDisposeGlobalRef(JRIEnv* env, JRIGlobalRef global)
{
    Of(env).m_globals.erase(to_id(global));
}

jref CJavaRuntime::JGetGlobalRef(JRIEnv* env, JRIGlobalRef global)
{
    CJavaRuntime& rt = Of(env);
    auto it = rt.m_globals.find(to_id(global));
    return it == rt.m_globals.end() ? nullptr : rt.NewLocal(it->second);
}

JRIMethodID CJavaRuntime::JGetMethodID(JRIEnv* env, jclass clazz, const char* name, const char* signature)
{
    CJavaRuntime& rt = Of(env);
    auto* c = dynamic_cast<CJavaClassObject*>(rt.Resolve(clazz));
    if (!c || !name || !signature)
        return JRIUninitialized;
    for (int k = c->GetDescribedClass(); k >= 0; k = rt.m_classes[std::size_t(k)].super) {
        for (const auto& [n, s] : rt.m_classes[std::size_t(k)].methods) {
            if (n != name || s != signature)
                continue;
            for (std::size_t i = 0; i < rt.m_methods.size(); ++i)
                if (rt.m_methods[i].classIndex == k && rt.m_methods[i].name == n && rt.m_methods[i].signature == s)
                    return JRIMethodID(i);
            rt.m_methods.push_back({k, n, s});
            return JRIMethodID(rt.m_methods.size() - 1);
        }
    }
    return JRIUninitialized;
}

JRIFieldID CJavaRuntime::JGetFieldID(JRIEnv* env, jclass clazz, const char* name, const char* signature)
{
    CJavaRuntime& rt = Of(env);
    auto* c = dynamic_cast<CJavaClassObject*>(rt.Resolve(clazz));
    if (!c || !name || !signature)
        return JRIUninitialized;
    for (int k = c->GetDescribedClass(); k >= 0; k = rt.m_classes[std::size_t(k)].super) {
        for (const auto& [n, s] : rt.m_classes[std::size_t(k)].fields) {
            if (n != name || s != signature)
                continue;
            for (std::size_t i = 0; i < rt.m_fields.size(); ++i)
                if (rt.m_fields[i].classIndex == k && rt.m_fields[i].name == n)
                    return JRIFieldID(i);
            rt.m_fields.push_back({k, n, s});
            return JRIFieldID(rt.m_fields.size() - 1);
        }
    }
    return JRIUninitialized;
}

jref CJavaRuntime::JCallMethod(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc)
{
    return Of(env).Call(obj, method, args, argc).l;
}

jbool CJavaRuntime::JCallMethodBoolean(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc)
{
    return Of(env).Call(obj, method, args, argc).z;
}

jint CJavaRuntime::JCallMethodInt(JRIEnv* env, jref obj, JRIMethodID method, const JRISlot* args, int argc)
{
    return Of(env).Call(obj, method, args, argc).i;
}

void CJavaRuntime::JThrowNew(JRIEnv* env, jclass clazz, const char* message)
{
    CJavaRuntime& rt = Of(env);
    auto* c = dynamic_cast<CJavaClassObject*>(rt.Resolve(clazz));
    if (!c)
        return;
    rt.m_exception = std::make_shared<CJavaThrowable>(c->GetDescribedClass(), message ? message : "");
}

jref CJavaRuntime::JExceptionOccurred(JRIEnv* env)
{
    CJavaRuntime& rt = Of(env);
    return rt.m_exception ? rt.NewLocal(rt.m_exception) : nullptr;
}

void CJavaRuntime::JExceptionClear(JRIEnv* env)
{
    Of(env).ClearException();
}

jstring CJavaRuntime::JNewStringUTF(JRIEnv* env, const char* bytes, jint length)
{
    if (!bytes || length < 0)
        return Of(env).NewString(std::string());
    return Of(env).NewString(std::string(bytes, std::size_t(length)));
}

const char* CJavaRuntime::JGetStringUTFChars(JRIEnv* env, jstring string)
{
    auto* s = dynamic_cast<CJavaString*>(Of(env).Resolve(string));
    return s ? s->GetBytes().c_str() : nullptr;
}

jint CJavaRuntime::JGetStringUTFLength(JRIEnv* env, jstring string)
{
    auto* s = dynamic_cast<CJavaString*>(Of(env).Resolve(string));
    return s ? jint(s->GetBytes().size()) : 0;
}
