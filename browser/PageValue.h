#pragma once

#include <string>

// A value passed between the page's scripts and the browser's page objects.
struct PageValue {
    enum class Type { Undefined, Null, Boolean, Number, String };
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0.0;
    std::string text;

    static PageValue Null() { PageValue v; v.type = Type::Null; return v; }
    static PageValue Bool(bool b) { PageValue v; v.type = Type::Boolean; v.boolean = b; return v; }
    static PageValue Number(double n) { PageValue v; v.type = Type::Number; v.number = n; return v; }
    static PageValue String(std::string s) { PageValue v; v.type = Type::String; v.text = std::move(s); return v; }
};
