#pragma once

#include <string>
#include <vector>

#include "platform/jri/JriTypes.h"

class CJavaRuntime;

// An object of the browser's small Java runtime. Objects whose class has Java methods answer
// them in Invoke; everything else is data.
class CJavaObject {
public:
    explicit CJavaObject(int classIndex) : m_classIndex(classIndex) {}
    CJavaObject(const CJavaObject&) = delete;
    CJavaObject& operator=(const CJavaObject&) = delete;
    virtual ~CJavaObject() = default;

    int GetClassIndex() const { return m_classIndex; }

    // Runs the Java method name+signature (for example "getPeer()I") with the argument slots;
    // false when the object has no such method.
    virtual bool Invoke(CJavaRuntime& runtime, const std::string& method, const JRISlot* args, int argc,
                        JRISlot& result);

private:
    int m_classIndex;
};

// java/lang/String: its UTF bytes.
class CJavaString : public CJavaObject {
public:
    CJavaString(int classIndex, std::string bytes) : CJavaObject(classIndex), m_bytes(std::move(bytes)) {}
    const std::string& GetBytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A class object, as FindClass answers it.
class CJavaClassObject : public CJavaObject {
public:
    CJavaClassObject(int metaClassIndex, int describedClass) : CJavaObject(metaClassIndex), m_class(describedClass) {}
    int GetDescribedClass() const { return m_class; }

private:
    int m_class;
};

// A thrown exception: its class and message.
class CJavaThrowable : public CJavaObject {
public:
    CJavaThrowable(int classIndex, std::string message) : CJavaObject(classIndex), m_message(std::move(message)) {}
    const std::string& GetMessage() const { return m_message; }

private:
    std::string m_message;
};
