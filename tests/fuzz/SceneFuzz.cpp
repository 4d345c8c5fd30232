// Loads arbitrary text as a scene file through the plug-in's scene document (Xerces) and the
// element readers into a scene, with a recording player as the tests use, then runs the scene's
// clock for a few frames so that the physics kit steps what was built and the particle emitters
// emit. The file is held in memory and opened by path, as the player opens the file a stream
// delivered.
#include <cstddef>
#include <cstdint>

#include "fuzz/MemoryFile.h"
#include "fuzz/SceneRun.h"
#include "player/XercesSceneDocument.h"
#include "support/RecordingPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Xerces stays initialised between inputs, as in a player that loads scene after scene.
    static CXercesPlatform xerces;
    static CMemoryFile file("vt-scene-fuzz.xml");
    file.Write(data, size);

    RecordingPlayer player;
    CXercesSceneDocument* doc = player.MakeSceneDocument<CXercesSceneDocument>();
    doc->SetSourceFile(file.Path());
    if (doc->Load())
        fuzz_run_scene(*doc->GetScene());
    return 0;
}
