#pragma once

#include <string>

// A value passed between the page's scripts and the browser's page objects. A method of a page
// object answers Error to throw in the page's script: an Error with the message text, named
// errorName when that is given.
struct PageValue {
    enum class Type { Undefined, Null, Boolean, Number, String, Error };
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::string errorName;

    static PageValue Null() { PageValue v; v.type = Type::Null; return v; }
    static PageValue Bool(bool b) { PageValue v; v.type = Type::Boolean; v.boolean = b; return v; }
    static PageValue Number(double n) { PageValue v; v.type = Type::Number; v.number = n; return v; }
    static PageValue String(std::string s) { PageValue v; v.type = Type::String; v.text = std::move(s); return v; }
    static PageValue Error(std::string name, std::string message)
    {
        PageValue v;
        v.type = Type::Error;
        v.errorName = std::move(name);
        v.text = std::move(message);
        return v;
    }
};
