#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Scene.h"
#include "player/XercesSceneDocument.h"
#include "support/RecordingPlayer.h"

// A private temporary folder (mkdtemp) whose files are removed with it.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vt-xml-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        if (!m_path.empty())
            rmdir(m_path.c_str());
    }

    const std::string& Path() const { return m_path; }

    // Writes the text into a new file of the folder and answers its path.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string file = m_path + "/" + name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        m_files.push_back(file);
        return file;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// A recording player owning a Xerces scene document and the scene it builds into, as the real
// player does; scenes are written as files and loaded.
class XmlSceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = player.MakeSceneDocument<CXercesSceneDocument>();
    }

    // Loads the text as the document's source; answers Load's result.
    bool Load(const std::string& xml, const std::string& name = "scene.xml")
    {
        doc->SetSourceFile(folder.Write(name, xml));
        return doc->Load();
    }

    CScene* Scene() const { return doc->GetScene(); }

    // Wraps the text in a scene document element.
    static std::string InScene(const std::string& body) { return "<Scene id=\"world\">" + body + "</Scene>"; }

    TempFolder folder;
    RecordingPlayer player;
    CXercesSceneDocument* doc = nullptr; // owned by the player
};
