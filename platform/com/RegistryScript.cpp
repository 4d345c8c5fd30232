/*
 * Turns registry script text into a RegistryScript and back. A Lexer splits the text into words,
 * quoted names, braces and equals signs, and a recursive-descent Parser builds RegistryScriptKey
 * trees from HKCR blocks. register_key and unregister_key apply or undo such a tree on a
 * RegistryKey according to its NoRemove, ForceRemove and Delete flags. format_key writes a live
 * tree back with every name quoted, the form in which the registry file is kept.
 * expand_registry_script works on raw text, before parsing.
 */
#include "platform/com/RegistryScript.h"

#include <cctype>
#include <charconv>

namespace {

// line is the line the token starts on, used in error messages; End with empty text marks the end
// of input.
struct Token {
    enum Kind { End, Word, Quoted, Open, Close, Equals } kind = End;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // False on an unterminated quote.
    bool Next(Token& t, std::string& error)
    {
        // Lines are counted on newlines crossed while skipping whitespace or inside quotes; a bare
        // word cannot hold one.
        while (pos_ < text_.size() && std::isspace((unsigned char)text_[pos_])) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        t = Token{};
        t.line = line_;
        if (pos_ >= text_.size())
            return true;
        char c = text_[pos_];
        if (c == '\'') {
            ++pos_;
            t.kind = Token::Quoted;
            for (;;) {
                if (pos_ >= text_.size()) {
                    error = "line " + std::to_string(t.line) + ": unterminated quoted text";
                    return false;
                }
                char q = text_[pos_++];
                if (q == '\n')
                    ++line_;
                if (q == '\'') {
                    // Two quotes in a row stand for one quote and do not end the text: 'it''s'
                    // reads as it's.
                    if (pos_ < text_.size() && text_[pos_] == '\'') {
                        t.text.push_back('\'');
                        ++pos_;
                        continue;
                    }
                    return true;
                }
                t.text.push_back(q);
            }
        }
        std::size_t start = pos_;
        if (c == '=') {
            ++pos_;
            t.kind = Token::Equals;
            return true;
        }
        // A bare word runs up to whitespace, '=' or a quote, so key=s splits into three tokens.
        // Braces do not end a word, so a braced GUID stays one name and only a lone { or } is a
        // brace.
        while (pos_ < text_.size() && !std::isspace((unsigned char)text_[pos_]) && text_[pos_] != '=' &&
               text_[pos_] != '\'')
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        // A quoted '{' or '}' stays a name, because quoted text returns above as Quoted.
        t.kind = t.text == "{" ? Token::Open : t.text == "}" ? Token::Close : Token::Word;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

class Parser {
public:
    Parser(std::string_view text, std::string& error) : lexer_(text), error_(error) {}

    // Every top-level entry must be HKCR or HKEY_CLASSES_ROOT with a braced block; several blocks
    // add to the same key list, and empty text gives an empty script.
    std::optional<RegistryScript> Parse()
    {
        RegistryScript script;
        if (!Advance())
            return std::nullopt;
        while (tok_.kind != Token::End) {
            if (tok_.kind != Token::Word || !(tok_.text == "HKCR" || tok_.text == "HKEY_CLASSES_ROOT"))
                return Fail("only HKEY_CLASSES_ROOT (HKCR) can be written");
            if (!Advance())
                return std::nullopt;
            if (tok_.kind != Token::Open)
                return Fail("'{' expected after HKCR");
            if (!ParseBlock(script.keys, 1))
                return std::nullopt;
        }
        return script;
    }

private:
    // Uses the line of the current token. Returns nullopt so Parse can return it directly; the
    // bool helpers pair it with a comma to return false.
    std::nullopt_t Fail(const std::string& what)
    {
        error_ = "line " + std::to_string(tok_.line) + ": " + what;
        return std::nullopt;
    }

    bool Advance() { return lexer_.Next(tok_, error_); }

    bool IsName() const { return tok_.kind == Token::Word || tok_.kind == Token::Quoted; }

    // At '{': reads entries up to the matching '}' and moves past it.
    bool ParseBlock(std::vector<RegistryScriptKey>& keys, int depth)
    {
        // The HKCR block is depth 1 and each key's block one more, so the 65th nested block is
        // refused and the recursion stays bounded.
        if (depth > kRegistryScriptMaxDepth)
            return Fail("keys nested too deeply"), false;
        if (!Advance())
            return false;
        while (tok_.kind != Token::Close) {
            if (tok_.kind == Token::End)
                return Fail("'}' missing"), false;
            if (!ParseEntry(keys, depth))
                return false;
        }
        // Moves past the closing brace, leaving the following token for the caller.
        return Advance();
    }

    bool ParseValue(RegistryValue& v)
    {
        // At '='.
        if (!Advance())
            return false;
        // The type must be the bare word s or d; a quoted 's' is refused.
        if (tok_.kind != Token::Word || (tok_.text != "s" && tok_.text != "d"))
            return Fail("value type 's' or 'd' expected"), false;
        v.type = tok_.text == "s" ? RegistryValueType::String : RegistryValueType::Dword;
        if (!Advance())
            return false;
        if (!IsName())
            return Fail("value expected"), false;
        // Data may be bare or quoted. A d value must be a whole unsigned 32-bit decimal and is
        // stored normalized: '007' becomes 7, while '-1', '1x' and 4294967296 fail.
        v.data = tok_.text;
        if (v.type == RegistryValueType::Dword) {
            std::uint32_t n = 0;
            auto [p, ec] = std::from_chars(v.data.data(), v.data.data() + v.data.size(), n);
            if (ec != std::errc() || p != v.data.data() + v.data.size())
                return Fail("number expected for a 'd' value"), false;
            v.data = std::to_string(n);
        }
        return Advance();
    }

    bool ParseEntry(std::vector<RegistryScriptKey>& keys, int depth)
    {
        if (tok_.kind == Token::Word && tok_.text == "val") {
            if (!Advance())
                return false;
            if (!IsName())
                return Fail("value name expected after 'val'"), false;
            RegistryValue v;
            v.name = tok_.text;
            if (!Advance())
                return false;
            if (tok_.kind != Token::Equals)
                return Fail("'=' expected after the value name"), false;
            if (!ParseValue(v))
                return false;
            // A val written directly in the HKCR block has no enclosing key and is refused.
            if (parentValues_.empty())
                return Fail("'val' outside a key"), false;
            parentValues_.back()->push_back(std::move(v));
            return true;
        }
        RegistryScriptKey key;
        // Flags may repeat and combine in any order before the name: NoRemove Delete X sets both.
        while (tok_.kind == Token::Word &&
               (tok_.text == "NoRemove" || tok_.text == "ForceRemove" || tok_.text == "Delete")) {
            (tok_.text == "NoRemove" ? key.noRemove : tok_.text == "ForceRemove" ? key.forceRemove : key.deleteKey) =
                true;
            if (!Advance())
                return false;
        }
        if (!IsName())
            return Fail("key name expected"), false;
        key.name = tok_.text;
        // Neither an empty quoted name '' nor a name holding a backslash is accepted, bare or
        // quoted.
        if (key.name.empty() || key.name.find('\\') != std::string::npos)
            return Fail("a key name is not empty and holds no backslash"), false;
        if (!Advance())
            return false;
        // key = s 'x' sets the default value; without '=' the key has none.
        if (tok_.kind == Token::Equals) {
            RegistryValue v;
            if (!ParseValue(v))
                return false;
            key.defaultValue = std::move(v);
        }
        if (tok_.kind == Token::Open) {
            // Values written with val inside the block belong to this key. The key is still local
            // and is moved into keys only after its block, so the pointer stays valid; it is
            // popped whether or not the block parsed.
            parentValues_.push_back(&key.values);
            bool ok = ParseBlock(key.subkeys, depth + 1);
            parentValues_.pop_back();
            if (!ok)
                return false;
        }
        // Duplicate names stay separate entries here; applying them merges them into one key in
        // the tree.
        keys.push_back(std::move(key));
        return true;
    }

    Lexer lexer_;
    std::string& error_;
    Token tok_;
    std::vector<std::vector<RegistryValue>*> parentValues_;
};

bool is_shared_root(std::string_view name)
{
    // These roots are matched without regard to ASCII case, and unregister never removes them when
    // they stand at the top level.
    for (const char* root : {"CLSID", "Interface", "TypeLib", "AppID"})
        if (registry_names_equal(name, root))
            return true;
    return false;
}

void register_key(RegistryKey& parent, const RegistryScriptKey& k)
{
    // Delete removes the key and ignores any values or subkeys the script lists for it.
    if (k.deleteKey) {
        parent.Remove(k.name);
        return;
    }
    // The old key goes with its subtree first, so only what the script lists remains under it.
    if (k.forceRemove)
        parent.Remove(k.name);
    RegistryKey& key = parent.Create(k.name);
    // Values are set and never cleared, so other values already on the key survive a register.
    if (k.defaultValue)
        key.SetValue("", k.defaultValue->data, k.defaultValue->type);
    for (const auto& v : k.values)
        key.SetValue(v.name, v.data, v.type);
    for (const auto& sub : k.subkeys)
        register_key(key, sub);
}

void unregister_key(RegistryKey& parent, const RegistryScriptKey& k, bool topLevel)
{
    RegistryKey* key = parent.Find(k.name);
    // An absent key has nothing to undo, and a Delete key was removed at register time.
    if (!key || k.deleteKey)
        return;
    // keep holds for NoRemove keys and for shared roots directly under the root; such keys lose
    // only the values and subkeys the script names.
    bool keep = k.noRemove || (topLevel && is_shared_root(k.name));
    if (!keep && k.forceRemove) {
        parent.Remove(k.name);
        return;
    }
    for (const auto& sub : k.subkeys)
        unregister_key(*key, sub, false);
    for (const auto& v : k.values)
        key->RemoveValue(v.name);
    // Only remaining subkeys keep a key. If unregistering removed a CLSID entry's only child, the
    // entry is then removed, even when it still holds its default value.
    if (!keep && key->Subkeys().empty())
        parent.Remove(k.name);
}

// Doubles every single quote so that the Lexer reads the text back unchanged.
void append_quoted(std::string& out, std::string_view text)
{
    out.push_back('\'');
    for (char c : text) {
        if (c == '\'')
            out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
}

void append_value(std::string& out, const RegistryValue& v)
{
    out += v.type == RegistryValueType::String ? " = s " : " = d ";
    append_quoted(out, v.data);
}

void format_key(std::string& out, const RegistryKey& key, int indent)
{
    std::string pad(std::size_t(indent) * 4, ' ');
    out += pad;
    append_quoted(out, key.Name());
    // The default value goes on the name line as = s '...', the form the parser reads into
    // defaultValue.
    const RegistryValue* def = key.Value("");
    if (def)
        append_value(out, *def);
    out += '\n';
    bool named = false;
    for (const auto& v : key.Values())
        named = named || !v.name.empty();
    // A key with no named values and no subkeys is written without braces, which the parser also
    // accepts.
    if (!named && key.Subkeys().empty())
        return;
    out += pad + "{\n";
    for (const auto& v : key.Values()) {
        if (v.name.empty())
            continue;
        out += pad + "    val ";
        append_quoted(out, v.name);
        append_value(out, v);
        out += '\n';
    }
    for (const auto& sub : key.Subkeys())
        format_key(out, *sub, indent + 1);
    out += pad + "}\n";
}

} // namespace

std::optional<RegistryScript> parse_registry_script(std::string_view text, std::string& error)
{
    Parser parser(text, error);
    return parser.Parse();
}

std::optional<std::string> expand_registry_script(std::string_view text,
                                                  const std::vector<std::pair<std::string, std::string>>& variables,
                                                  std::string& error)
{
    std::string out;
    out.reserve(text.size());
    // Every '%' opens a name that runs to the next '%': 50%% becomes 50%, and with MODULE set to
    // /a/it's.so the text '%MODULE%' becomes '/a/it''s.so'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        std::size_t end = text.find('%', i + 1);
        if (end == std::string_view::npos) {
            error = "a '%' without its closing '%'";
            return std::nullopt;
        }
        std::string_view name = text.substr(i + 1, end - i - 1);
        i = end;
        if (name.empty()) {
            out.push_back('%');
            continue;
        }
        bool found = false;
        for (const auto& [n, value] : variables) {
            // Names compare exactly, case included, and the first matching pair wins.
            if (n == name) {
                for (char c : value) {
                    if (c == '\'')
                        out.push_back('\'');
                    out.push_back(c);
                }
                found = true;
                break;
            }
        }
        if (!found) {
            error = "unknown variable %" + std::string(name) + "%";
            return std::nullopt;
        }
    }
    return out;
}

void registry_script_register(RegistryKey& root, const RegistryScript& script)
{
    for (const auto& k : script.keys)
        register_key(root, k);
}

void registry_script_unregister(RegistryKey& root, const RegistryScript& script)
{
    for (const auto& k : script.keys)
        unregister_key(root, k, true);
}

std::string format_registry_script(const RegistryKey& root)
{
    // Root subkeys are written one level in, inside a single HKCR block, which is the shape the
    // parser reads back.
    std::string out = "HKCR\n{\n";
    for (const auto& sub : root.Subkeys())
        format_key(out, *sub, 1);
    out += "}\n";
    return out;
}
