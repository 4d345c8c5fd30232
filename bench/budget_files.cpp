// Writes the files that ask a scene for much work from few bytes, one or more for each way a
// file turns its data into work, into a folder, to be played one by one:
//
//   build/release/bench/vt_budget_files /tmp/budget
//   /usr/bin/time -f "%e s %M KB" build/release/browser/vantri-browser --headless --time 2000 /tmp/budget/FILE
//
// (docs/model-files.md, "A scene's work budget", lists what each costs.)

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/BudgetFixtures.h"
#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

namespace {

std::string g_folder;

void write_bytes(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream(g_folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::string& name, const std::string& text)
{
    std::ofstream(g_folder + "/" + name) << text;
}

void write_model(const std::string& name, const std::vector<unsigned char>& plain)
{
    write_bytes(name, CQemWriter::Gzip(plain));
}

// Two solids with collision volumes of one model, the second `dy` above the first.
std::string volume_pair_scene(const std::string& url, float dy, bool second = true)
{
    std::string scene = "<Scene id=\"s\"><Solid id=\"a\" position=\"0 0 0\"><VolGeom id=\"va\" url=\"" + url +
                        "\"/></Solid>";
    if (second)
        scene += "<Solid id=\"b\" position=\"0 " + std::to_string(dy) + " 0\"><VolGeom id=\"vb\" url=\"" + url +
                 "\"/></Solid>";
    return scene + "</Scene>";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt_budget_files FOLDER\n");
        return 2;
    }
    g_folder = argv[1];
    // Own geometry that asks to be refined, and faces without corners.
    write_model("refined-15m.vtz", equal_triangles_model(15000000, 1));
    write_model("refined-9m.vtz", equal_triangles_model(9000000, 1));
    write_model("empty-faces.vtz", equal_triangles_model(9000000, 0, 0, 4500000));
    // Comb faces for the tessellator.
    for (int teeth : {3000, 5000, 8000})
        write_model("comb-" + std::to_string(teeth) + ".vtz", comb_face_model(teeth));
    // Pairs of bodies of pieces: two NURBS sheets half a metre apart, two strips in one place, two
    // lines that never touch, and one large collision mesh.
    // Collision volumes take the groups numbered from 0.
    CQemWriter sheet;
    sheet.Grou(0).Shap().Nurb(nurbs_sheet(51)).ShapEnd().GrouEnd().Eof();
    write_model("nurbs-sheet.vtz", sheet.Finish());
    write_text("nurbs-pair.xml", volume_pair_scene("nurbs-sheet.vtz", 0.5f));
    write_model("strip.vtz", strip_model(60000));
    write_text("strips.xml", volume_pair_scene("strip.vtz", 0.0f));
    write_model("line.vtz", strip_model(60000, true));
    write_text("lines.xml", volume_pair_scene("line.vtz", 5.0f));
    write_text("mesh.xml", volume_pair_scene("strip.vtz", 0.0f, false));
    // One model shown by 32 solids, and under 32 query strings.
    write_model("sheet.vtz", subdivided_sheets_model(1, 65, 63, 5, 2));
    write_text("instances.xml", model_solids_scene("sheet.vtz", 32, false));
    write_text("queries.xml", model_solids_scene("sheet.vtz", 32, true));
    // Materials and shapes.
    write_model("materials-300k.vtz", materials_model(300000, 1));
    write_model("materials-1m.vtz", materials_model(1000000, 1));
    write_model("materials-100k.vtz", materials_model(100000, 100000));
    write_model("shapes.vtz", shapes_model(65535));
    write_text("shapes.xml", model_solids_scene("shapes.vtz", 4, false));
    // Texts through one entity, and from a page script.
    write_text("texts.xml", texts_scene(40, 4096));
    write_text("page-texts.xml", "<Scene id=\"s\" onLoad=\"make()\"></Scene>");
    write_text("page-texts.js", "function make() {\n"
                                "  var text = new Array(4097).join('W');\n"
                                "  for (var i = 0; i < 20; ++i) {\n"
                                "    player.VTCreateNode('Solid', 's' + i);\n"
                                "    player.VTSetAttribute('s' + i, 'position', '0 ' + 2 * i + ' 0');\n"
                                "    player.VTSetAttribute('s' + i, 'fixed', '1');\n"
                                "    player.VTAppendChild('s', 's' + i);\n"
                                "    player.VTCreateNode('GeomText', 't' + i);\n"
                                "    player.VTSetAttribute('t' + i, 'text', text);\n"
                                "    player.VTSetAttribute('t' + i, 'bold', '1');\n"
                                "    player.VTSetAttribute('t' + i, 'thickness', '1');\n"
                                "    player.VTAppendChild('s' + i, 't' + i);\n"
                                "    player.VTUpdateNode('s' + i);\n"
                                "  }\n"
                                "}\n");
    // Animation commands.
    write_model("waits.vtz", animation_model(20000000, false));
    write_model("spins.vtz", animation_model(13000000, true));
    return 0;
}
