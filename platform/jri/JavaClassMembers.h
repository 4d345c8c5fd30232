/*
 * Holds three constant tables of member descriptors, each giving a name, a descriptor string in
 * the Java virtual machine's notation and a field flag. An entry's position in its table is its
 * identity. The trailing numbers on some entries record that index, so inserting or reordering
 * entries shifts every later one. A name alone does not pick an entry, because execScript and wait
 * each appear with more than one signature, so a lookup has to match both strings.
 */
#pragma once

// The Java classes the plug-in and the browser's Java runtime agree on: each member's name, type
// signature and whether it is a field. The runtime declares exactly these members; the plug-in
// registers and looks them up in this order (fields, Java methods, then the natives in
// registration order), so both sides read one table.

struct JavaMember {
    // The member's Java name; constructors appear as <init>.
    const char* name;
    const char* signature;
    bool isField;
};

// Shared descriptors. For example, kJavaSigString is a method taking one String and returning
// nothing, and kJavaSigTwoStringsToString takes two Strings and returns a String.
inline constexpr const char* kJavaSigString = "(Ljava/lang/String;)V";
inline constexpr const char* kJavaSigGetString = "()Ljava/lang/String;";
inline constexpr const char* kJavaSigTwoStrings = "(Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kJavaSigTwoStringsToString = "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
inline constexpr const char* kJavaSigThreeStrings = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// 62 entries: three fields at 0..2, 32 Java methods at 3..34, then 27 natives at 35..61. The Java
// getters for animation and show-stats return a String while their natives return a boolean, so a
// Java member and its native are not matched by signature.
inline constexpr JavaMember kJavaVantriPlayerMembers[] = {
    // 0..2: fields
    {"m_errorExecScript", "Z", true},
    {"m_timerId", "I", true},
    {"m_win", "Lnetscape/javascript/JSObject;", true},
    // 3..: Java methods
    {"<init>", "()V", false},
    {"setAnimation", kJavaSigString, false},
    {"setBackColor", kJavaSigString, false},
    {"setContextMenu", kJavaSigString, false},
    {"setExaminer", kJavaSigString, false},
    {"setHref", kJavaSigString, false},
    {"setShowStats", kJavaSigString, false},
    {"getAnimation", kJavaSigGetString, false},
    {"getBackColor", kJavaSigGetString, false},
    {"getContextMenu", kJavaSigGetString, false},
    {"getExaminer", kJavaSigGetString, false},
    {"getErrorExecScript", "()Z", false}, // 14
    {"getHref", kJavaSigGetString, false},
    {"getShowStats", kJavaSigGetString, false},
    {"setFramesPerSecond", "(F)V", false},
    {"setTrianglesPerSecond", "(F)V", false},
    {"getFramesPerSecond", "()F", false},
    {"getTrianglesPerSecond", "()F", false},
    {"VTAppendChild", kJavaSigTwoStrings, false},
    {"execScript", "(Ljava/lang/String;)Ljava/lang/Object;", false}, // 22
    {"execScript", "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;", false},
    {"VTCreateNode", kJavaSigTwoStrings, false},
    {"getTimerId", "()I", false}, // 25
    {"VTGetAttribute", kJavaSigTwoStringsToString, false},
    {"VTGetExtraParam", kJavaSigTwoStringsToString, false},
    {"initScript", "()V", false},
    {"VTSetExtraParam", kJavaSigThreeStrings, false},
    {"VTSetAttribute", kJavaSigThreeStrings, false},
    {"VTUpdateNodeAttribute", kJavaSigThreeStrings, false},
    {"VTRemoveNode", kJavaSigString, false},
    {"VTSetSource", kJavaSigString, false},
    {"VTUpdateNode", kJavaSigString, false},
    // the natives, in registration order
    {"setAnimationNative", kJavaSigString, false},
    {"getAnimationNative", "()Z", false},
    {"setBackColorNative", kJavaSigString, false},
    {"getBackColorNative", kJavaSigGetString, false},
    {"setContextMenuNative", kJavaSigString, false},
    {"getContextMenuNative", "()Z", false},
    {"setExaminerNative", kJavaSigString, false},
    {"getExaminerNative", "()Z", false},
    {"setFramesPerSecondNative", "(F)V", false},
    {"getFramesPerSecondNative", "()F", false},
    {"setHrefNative", kJavaSigString, false},
    {"getHrefNative", kJavaSigGetString, false},
    {"setShowStatsNative", kJavaSigString, false},
    {"getShowStatsNative", "()Z", false},
    {"setTrianglesPerSecondNative", "(F)V", false},
    {"getTrianglesPerSecondNative", "()F", false},
    {"appendChildNative", kJavaSigTwoStrings, false},
    {"getAttributeNative", kJavaSigTwoStringsToString, false},
    {"getExtraParamNative", kJavaSigTwoStringsToString, false},
    {"setExtraParamNative", kJavaSigThreeStrings, false},
    {"createNodeNative", kJavaSigTwoStrings, false},
    {"initScriptNative", "()V", false},
    {"removeXMLNodeNative", kJavaSigString, false},
    {"setAttributeNative", kJavaSigThreeStrings, false},
    {"setSourceNative", kJavaSigString, false},
    {"updateXMLNodeNative", kJavaSigString, false},
    {"updateXMLNodeAttrNative", kJavaSigThreeStrings, false},
};

// Two fields, then six methods. Here the constructor comes last, at index 7, and getPeer sits at
// index 2.
inline constexpr JavaMember kJavaPluginMembers[] = {
    {"peer", "I", true},
    {"window", "Lnetscape/javascript/JSObject;", true},
    {"getPeer", "()I", false}, // 2
    {"init", "()V", false},
    {"destroy", "()V", false},
    {"isActive", "()Z", false},
    {"getWindow", "()Lnetscape/javascript/JSObject;", false},
    {"<init>", "()V", false},
};

// Twelve methods and no fields; wait appears three times, told apart only by its signature.
inline constexpr JavaMember kJavaObjectMembers[] = {
    {"getClass", "()Ljava/lang/Class;", false},
    {"hashCode", "()I", false},
    {"equals", "(Ljava/lang/Object;)Z", false},
    {"clone", "()Ljava/lang/Object;", false},
    {"toString", "()Ljava/lang/String;", false},
    {"notify", "()V", false},
    {"notifyAll", "()V", false},
    {"wait", "(J)V", false},
    {"wait", "(JI)V", false},
    {"wait", "()V", false},
    {"finalize", "()V", false},
    {"<init>", "()V", false},
};
