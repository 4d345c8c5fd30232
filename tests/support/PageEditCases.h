#pragma once

// What a page's edits may leave behind in a scene document, checked the same way on every
// binding: created elements the page removes, and the bound on what a page may add.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/XmlSceneDocument.h"

// Finds an element by id as the binding's node operations do (created elements and the document).
using FindElement = std::function<XmlNode(const std::string& id)>;

// prefix followed by n ("c12").
inline std::string numbered(const char* prefix, std::size_t n)
{
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

// Edits a page makes before it removes what it created, and what then no longer exists.
struct CreatedCase {
    const char* what;
    std::vector<std::vector<std::string>> edits; // {"create", type, id} or {"append", parent, id}
    std::vector<std::string> removed;            // removed in this order
    std::vector<std::string> gone;               // the first is made on every cycle
};

// "SCENE" in an edit stands for the id of the scene element.
inline const std::vector<CreatedCase>& created_cases()
{
    static const std::vector<CreatedCase> cases = {
        {"never appended", {{"create", "Solid", "v"}}, {"v"}, {"v"}},
        {"below a created element",
         {{"create", "Solid", "p"}, {"create", "GeomSphere", "v"}, {"append", "p", "v"}},
         {"v", "p"},
         {"v", "p"}},
        {"holding created elements",
         {{"create", "Solid", "v"}, {"create", "GeomSphere", "c"}, {"append", "v", "c"}},
         {"v"},
         {"v", "c"}},
        {"in the document, not built", {{"create", "Solid", "v"}, {"append", "SCENE", "v"}}, {"v"}, {"v"}},
    };
    return cases;
}

// A page that creates elements and removes them before they were built, for hours: each removal
// forgets the element and what it holds, and gives it back for the next one made.
inline void check_removed_created_elements_are_forgotten(CXmlSceneDocument& doc, const std::string& sceneId,
                                                         const FindElement& find)
{
    const std::size_t indexed = doc.GetIndexedCount();
    const int solids = doc.GetScene()->GetSolidCount();
    auto id_of = [&](const std::string& id) { return id == "SCENE" ? sceneId : id; };
    for (const CreatedCase& c : created_cases()) {
        SCOPED_TRACE(c.what);
        XmlNode first = nullptr;
        for (int cycle = 0; cycle < 200; ++cycle) {
            for (const auto& e : c.edits) {
                if (e[0] == "create")
                    doc.CreateNode(e[1], e[2]);
                else
                    doc.AppendChild(id_of(e[1]), e[2]);
            }
            XmlNode made = find(c.gone.front());
            ASSERT_NE(made, nullptr);
            if (!first)
                first = made;
            EXPECT_EQ(made, first) << "the element removed before is made again";
            for (const std::string& id : c.removed)
                doc.RemoveXMLNode(id);
            for (const std::string& id : c.gone)
                ASSERT_EQ(find(id), nullptr) << id;
            ASSERT_EQ(doc.GetCreatedCount(), 0u);
            ASSERT_EQ(doc.GetIndexedCount(), indexed);
        }
        doc.AppendChild(sceneId, c.gone.front()); // nothing left to append
        doc.UpdateXMLNode(c.gone.front());
        EXPECT_EQ(doc.GetScene()->GetSolidCount(), solids);
        EXPECT_EQ(doc.TakeRefusal(), "");
    }
}

// The elements a page adds to its scene's document are bounded: past the limit, a call that would
// make one more is refused with the reason and makes nothing; what the page removes makes room.
// holder: a solid of the scene with an ExtraParam "note".
inline void check_page_elements_are_bounded(CXmlSceneDocument& doc, const std::string& sceneId,
                                            const std::string& holder, const FindElement& find)
{
    const std::size_t limit = CXmlSceneDocument::PAGE_ELEMENT_LIMIT;
    const std::string full = numbered("the page has added ", limit) + " elements to the scene, the most it may";
    for (std::size_t i = 0; i < limit; ++i)
        doc.CreateNode("Solid", numbered("n", i));
    // Built into the scene, they still count.
    doc.AppendChild(sceneId, "n1");
    doc.UpdateXMLNode("n1");
    ASSERT_NE(doc.GetScene()->FindSolid("n1"), nullptr);
    ASSERT_EQ(doc.TakeRefusal(), "");

    struct Call {
        const char* what;
        std::function<void()> call;
        std::string refusal;
        std::function<bool()> done; // what the call did, or that it made nothing
    };
    const std::vector<Call> calls = {
        {"a created element", [&] { doc.CreateNode("Solid", "over"); }, "cannot create \"over\": " + full,
         [&] { return find("over") == nullptr; }},
        {"a new parameter", [&] { doc.SetExtraParam(holder, "fresh", "v"); },
         "cannot add the parameter \"fresh\" to \"" + holder + "\": " + full,
         [&] { return doc.GetExtraParam(holder, "fresh").empty(); }},
        {"a parameter it has", [&] { doc.SetExtraParam(holder, "note", "changed"); }, "",
         [&] { return doc.GetExtraParam(holder, "note") == "changed"; }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        const std::size_t indexed = doc.GetIndexedCount();
        c.call();
        EXPECT_EQ(doc.TakeRefusal(), c.refusal);
        EXPECT_TRUE(c.done());
        EXPECT_EQ(doc.GetIndexedCount(), indexed);
    }

    doc.RemoveXMLNode("n0");
    doc.CreateNode("Solid", "over");
    EXPECT_EQ(doc.TakeRefusal(), "");
    EXPECT_NE(find("over"), nullptr);
}

// What a page's edits hold is bounded in bytes as well as in elements, measured as the XML library
// holds it: texts of any length on elements the page made, texts set and cleared again (whose
// room stays with the empty text), new parameters, a parameter's text grown, long ids. Past the
// bound, the call that would add more is refused with the reason and adds nothing, and what the
// documents hold beyond their loads stays within the bound. fresh: a new document of the binding,
// loaded, with a solid "s".
inline void check_page_memory_is_bounded(const std::function<CXmlSceneDocument&()>& fresh)
{
    const std::size_t limit = CXmlSceneDocument::PAGE_MEMORY_LIMIT;
    const std::string full = numbered(": the page's edits would hold more than ", limit >> 20) + " MB of the scene's document";
    const std::string mb(std::size_t(1) << 20, 'x');
    // One step of a route, numbered n: the refusal of the first call refused, empty when none was.
    using Step = std::function<std::string(CXmlSceneDocument&, const std::string& n)>;
    auto calls = [](CXmlSceneDocument& doc, const std::vector<std::function<void()>>& each) {
        for (const auto& call : each) {
            call();
            if (std::string refusal = doc.TakeRefusal(); !refusal.empty())
                return refusal;
        }
        return std::string();
    };
    struct Route {
        const char* what;
        Step step;
        std::function<std::string(const std::string& n)> refusal;
    };
    const std::vector<Route> routes = {
        {"texts kept",
         [&](CXmlSceneDocument& doc, const std::string& n) {
             return calls(doc, {[&] { doc.CreateNode("Solid", n); }, [&] { doc.SetAttribute(n, "note", mb); }});
         },
         [&](const std::string& n) { return "cannot set \"note\" of \"" + n + "\"" + full; }},
        {"texts set and cleared again",
         [&](CXmlSceneDocument& doc, const std::string& n) {
             return calls(doc, {[&] { doc.CreateNode("Solid", n); }, [&] { doc.SetAttribute(n, "note", mb); },
                                [&] { doc.SetAttribute(n, "note", ""); }});
         },
         [&](const std::string& n) { return "cannot set \"note\" of \"" + n + "\"" + full; }},
        {"new parameters",
         [&](CXmlSceneDocument& doc, const std::string& n) { return calls(doc, {[&] { doc.SetExtraParam("s", n, mb); }}); },
         [&](const std::string& n) { return "cannot add the parameter \"" + n + "\" to \"s\"" + full; }},
        {"a parameter's text grown",
         [&](CXmlSceneDocument& doc, const std::string& n) {
             const std::string text(std::stoul(n.substr(1)) * (std::size_t(1) << 19), 'y');
             return calls(doc, {[&] { doc.SetExtraParam("s", "grown", text); }});
         },
         [&](const std::string&) { return "cannot set the parameter \"grown\" of \"s\"" + full; }},
        {"long ids",
         [&](CXmlSceneDocument& doc, const std::string& n) { return calls(doc, {[&] { doc.CreateNode("Solid", mb + n); }}); },
         [&](const std::string& n) { return "cannot create \"" + mb + n + "\"" + full; }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        CXmlSceneDocument& doc = fresh();
        ASSERT_EQ(doc.GetEditHold().bytes, 0);
        std::string refusal, last;
        for (std::size_t i = 1; i <= 300 && refusal.empty(); ++i) {
            last = numbered("n", i);
            refusal = route.step(doc, last);
        }
        EXPECT_EQ(refusal, route.refusal(last));
        EXPECT_LE(doc.GetEditHold().bytes, std::int64_t(limit));
    }
}

// Appends that would put an element more than DEPTH_LIMIT levels deep in its tree (the document,
// or a tree of created elements not appended yet) are refused with the reason and change nothing;
// those within the limit are done, and the deepest element stays within reach of the look-ups.
inline void check_appends_stay_within_the_depth_limit(CXmlSceneDocument& doc, const std::string& sceneId,
                                                      const FindElement& find)
{
    const std::size_t limit = CXmlSceneDocument::DEPTH_LIMIT;
    CXmlDom& dom = *doc.GetDom();
    // A chain of created solids below parent, each appended as soon as it is made: the first lies
    // one level below parent, and the chain reaches `levels` levels below it.
    auto chain = [&](const char* prefix, const std::string& parent, std::size_t levels) {
        std::string above = parent;
        for (std::size_t i = 1; i <= levels; ++i) {
            const std::string id = numbered(prefix, i);
            doc.CreateNode("Solid", id);
            if (!above.empty())
                doc.AppendChild(above, id);
            EXPECT_EQ(doc.TakeRefusal(), "") << id;
            above = id;
        }
    };
    auto refusal = [&](const std::string& child, const std::string& parent) {
        return "cannot append \"" + child + "\" to \"" + parent + "\": " + numbered("it would lie more than ", limit) +
               " levels deep";
    };
    // From the scene element (level 1) down to the deepest level.
    chain("c", sceneId, limit - 1);
    const std::string deepest = numbered("c", limit - 1);
    ASSERT_NE(find(deepest), nullptr);
    // A tree of created elements, as deep as a tree may be, and a short one.
    chain("d", "", limit);
    chain("t", "", 10);
    doc.CreateNode("GeomSphere", "leaf");

    struct Append {
        std::string child, parent;
        bool done;
    };
    const std::vector<Append> appends = {
        {"leaf", deepest, false},
        {"leaf", numbered("d", limit), false},
        {"d1", sceneId, false},
        {"t1", numbered("c", limit - 10), false},
        {"t1", numbered("c", limit - 11), true},
        {"leaf", numbered("c", limit - 2), true},
    };
    for (const Append& a : appends) {
        SCOPED_TRACE(a.child + " to " + a.parent);
        XmlNode child = find(a.child);
        ASSERT_NE(child, nullptr);
        XmlNode before = dom.GetParent(child);
        doc.AppendChild(a.parent, a.child);
        EXPECT_EQ(doc.TakeRefusal(), a.done ? "" : refusal(a.child, a.parent));
        EXPECT_EQ(dom.GetParent(child), a.done ? find(a.parent) : before);
    }
    // A parameter is an element below the one it is set on: on an element at the deepest level a
    // new one is refused, while one level up it is added.
    struct Parameter {
        std::string element;
        bool done;
    };
    for (const Parameter& p : {Parameter{deepest, false}, Parameter{numbered("d", limit), false},
                               Parameter{numbered("c", limit - 2), true}, Parameter{numbered("d", limit - 1), true}}) {
        SCOPED_TRACE("a parameter of " + p.element);
        doc.SetExtraParam(p.element, "p", "v");
        EXPECT_EQ(doc.TakeRefusal(), p.done ? "" : "cannot add the parameter \"p\" to \"" + p.element + "\": " +
                                                       numbered("it would lie more than ", limit) + " levels deep");
        EXPECT_EQ(doc.GetExtraParam(p.element, "p"), p.done ? "v" : "");
    }
    // The deepest elements are found and built.
    ASSERT_NE(find("t10"), nullptr);
    doc.UpdateXMLNode("t1");
    doc.UpdateXMLNode("c1");
    EXPECT_NE(doc.GetScene()->FindSolid("t10"), nullptr);
    EXPECT_NE(doc.GetScene()->FindSolid(deepest.c_str()), nullptr);
}

// Every different element or attribute name stays in the document for its life (the XML library
// keeps them in one table that grows slower to search as it fills): the names a page's edits use
// are bounded, and a new one past the limit is a refused call. Names already used stay free.
inline void check_edit_names_are_bounded(CXmlSceneDocument& doc, const FindElement& find)
{
    const std::size_t limit = CXmlSceneDocument::EDIT_NAME_LIMIT;
    const std::string full = numbered(": the page's edits may use at most ", limit) +
                             " different element and attribute names";
    // Half the names as element names, half as attribute names; "T0" and "x0" are used twice.
    for (std::size_t i = 0; i < limit / 2; ++i)
        doc.CreateNode(numbered("T", i), numbered("t", i));
    for (std::size_t i = 0; i < limit / 2; ++i)
        doc.SetAttribute("t0", numbered("x", i), "v");
    doc.CreateNode("T0", "again");
    doc.SetAttribute("t1", "x0", "w");
    ASSERT_EQ(doc.TakeRefusal(), "");
    ASSERT_NE(find("again"), nullptr);

    struct Call {
        const char* what;
        std::function<void()> call;
        std::string refusal;
        std::function<bool()> done;
    };
    CXmlDom& dom = *doc.GetDom();
    std::string value;
    const std::vector<Call> calls = {
        {"a new element name", [&] { doc.CreateNode("Fresh", "f"); }, "cannot create \"f\"" + full,
         [&] { return find("f") == nullptr; }},
        {"a new attribute name", [&] { doc.SetAttribute("t0", "fresh", "v"); }, "cannot set \"fresh\" of \"t0\"" + full,
         [&] { return !dom.GetAttribute(find("t0"), "fresh", value); }},
        {"an element name used before", [&] { doc.CreateNode("T1", "g"); }, "", [&] { return find("g") != nullptr; }},
        {"an attribute name used before", [&] { doc.SetAttribute("t2", "x1", "w"); }, "",
         [&] { return dom.GetAttribute(find("t2"), "x1", value) && value == "w"; }},
        // Nothing to set it on: no element is made, none gets the name, and it is no refusal.
        {"an element no one has", [&] { doc.SetAttribute("nobody", "other", "v"); }, "",
         [&] {
             return find("nobody") == nullptr && !dom.GetAttribute(find("t0"), "other", value) &&
                    !dom.GetAttribute(find("again"), "other", value);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(doc.TakeRefusal(), c.refusal);
        EXPECT_TRUE(c.done());
    }
}

// A parameter call finds an element's parameter by its name: setting and reading thousands of
// parameters of one element looks through its children about once, not once a call. What the
// calls find follows every edit that changes the parameters: one appended as a created element,
// one renamed, one removed. holder: a solid of the scene without parameters.
inline void check_parameters_are_found_by_name(CXmlSceneDocument& doc, const std::string& holder, const FindElement& find)
{
    const std::size_t n = 2000;
    auto parameters = [&] {
        std::size_t count = 0;
        CXmlDom& dom = *doc.GetDom();
        for (XmlNode c = dom.GetFirstChild(find(holder)); c; c = dom.GetNextSibling(c))
            count += dom.IsElement(c) && dom.GetName(c) == "ExtraParam";
        return count;
    };
    const std::size_t scans = doc.GetParamScans();
    for (std::size_t i = 0; i < n; ++i)
        doc.SetExtraParam(holder, numbered("p", i), numbered("v", i));
    for (std::size_t i = 0; i < n; i += 97)
        EXPECT_EQ(doc.GetExtraParam(holder, numbered("p", i)), numbered("v", i));
    doc.SetExtraParam(holder, "p7", "seven");
    EXPECT_EQ(doc.GetExtraParam(holder, "p7"), "seven");
    EXPECT_EQ(parameters(), n);
    EXPECT_LE(doc.GetParamScans() - scans, n + 8) << "the children were looked through once";

    // Each step adds one parameter in all: a created one appended, then perhaps renamed or
    // removed, and "set" set on the name the step gives.
    auto append = [&](const std::string& id, const std::string& name) {
        doc.CreateNode("ExtraParam", id);
        doc.SetAttribute(id, "name", name);
        doc.AppendChild(holder, id);
        EXPECT_EQ(doc.GetExtraParam(holder, name), "") << "found, without a text";
    };
    struct Step {
        const char* what;
        std::function<void()> edit;
        const char* name;  // set to "set" after the edit
        const char* other; // a name that finds nothing after it
    };
    const Step steps[] = {
        {"appended as a created element", [&] { append("made1", "late"); }, "late", "made1"},
        {"renamed",
         [&] {
             append("made2", "old");
             doc.SetAttribute("made2", "name", "renamed");
         },
         "renamed", "old"},
        {"removed",
         [&] {
             append("made3", "gone");
             doc.RemoveXMLNode("made3");
         },
         "gone", "made3"},
    };
    std::size_t expected = n;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.edit();
        doc.SetExtraParam(holder, s.name, "set");
        EXPECT_EQ(doc.TakeRefusal(), "");
        EXPECT_EQ(doc.GetExtraParam(holder, s.name), "set");
        EXPECT_EQ(doc.GetExtraParam(holder, s.other), "");
        EXPECT_EQ(parameters(), ++expected);
    }
}

// Only an element the page created (and has not built) goes in by an append: an element of the
// document, the document element or a loaded solid, is refused with the reason and stays where
// it is; an id that names nothing is no call at all.
inline void check_only_created_elements_are_appended(CXmlSceneDocument& doc, const std::string& sceneId,
                                                     const std::string& loaded, const std::string& parent,
                                                     const FindElement& find)
{
    auto refusal = [&](const std::string& child) {
        return "cannot append \"" + child + "\" to \"" + parent + "\": the page did not create \"" + child +
               "\" (only an element it created and has not built goes in by an append)";
    };
    for (const std::string& child : {loaded, sceneId, std::string("never-made")}) {
        SCOPED_TRACE(child);
        XmlNode node = find(child);
        XmlNode before = node ? doc.GetDom()->GetParent(node) : nullptr;
        doc.AppendChild(parent, child);
        EXPECT_EQ(doc.TakeRefusal(), node ? refusal(child) : "");
        if (node) {
            EXPECT_EQ(doc.GetDom()->GetParent(node), before);
        }
    }
    // Made, appended and built, it is an element of the document like any other.
    doc.CreateNode("Solid", "made");
    doc.AppendChild(sceneId, "made");
    EXPECT_EQ(doc.TakeRefusal(), "");
    doc.UpdateXMLNode("made");
    doc.AppendChild(parent, "made");
    EXPECT_EQ(doc.TakeRefusal(), refusal("made"));
}
