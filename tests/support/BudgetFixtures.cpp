/*
 * Builds byte images of model files with CQemWriter, plus XML scene strings, sized by their
 * arguments so loader tests can reach large counts. Each model function chains writer calls in
 * order: group, shape, a tag with its data, the shape and group ends, and Eof. It then returns the
 * bytes from Finish. The scene functions concatenate element text.
 */
#include "support/BudgetFixtures.h"

#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

using Vec = CQemWriter::Vec;

// The large chunks are written plainly: millions of indices need not be recorded as sites.

std::vector<unsigned char> equal_triangles_model(int count, int level, int type, int emptyFaces)
{
    CQemWriter w;
    // Header ints: 3 points, count + emptyFaces faces, then the index total. Each triangle writes
    // a size of 3 and three indices (4 ints), and each empty face writes a single 0, hence 4·count
    // + emptyFaces; the level comes last.
    w.Grou(0).Shap().Tag("GEOM").Len().Int(3).Int(count + emptyFaces).Int(4 * count + emptyFaces).Int(level);
    for (const Vec& p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}})
        w.Point(p);
    for (int i = 0; i < count; ++i)
        w.Int(3).Int(0).Int(1).Int(2);
    for (int i = 0; i < emptyFaces; ++i)
        w.Int(0);
    w.Smty(type).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> comb_face_model(int teeth)
{
    // Tooth i runs from (0, 2i) to (1000, 2i + 1); the back runs down x = -1.
    const int corners = 4 * teeth + 2;
    CQemWriter w;
    // One face holding every corner; its index total is the corner count plus the size int in
    // front of it.
    w.Grou(0).Shap().Tag("GEOM").Len().Int(corners).Int(1).Int(corners + 1).Int(0);
    for (int i = 0; i < teeth; ++i) {
        const float y = 2.0f * float(i);
        for (const Vec& p : {Vec{0, y, 0}, Vec{1000, y, 0}, Vec{1000, y + 1, 0}, Vec{0, y + 1, 0}})
            w.Point(p);
    }
    // The two back points close the outline from y = 2·teeth − 1 down to the origin along x = -1.
    w.Point({-1, 2.0f * float(teeth) - 1.0f, 0}).Point({-1, 0, 0});
    w.Int(corners);
    for (int c = 0; c < corners; ++c)
        w.Int(c);
    w.ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> strip_model(int count, bool diagonal)
{
    CQemWriter w;
    // Worked numbers: count + 1 columns of two points each and count triangles of 4 ints each;
    // count 3 gives 8 points and 12 ints.
    w.Grou(0).Shap().Tag("GEOM").Len().Int(2 * count + 2).Int(count).Int(4 * count).Int(0);
    for (int i = 0; i <= count; ++i) {
        const float y = diagonal ? float(i) : 0.0f;
        w.Point({float(i), y, 0}).Point({float(i), y + 1, 0});
    }
    for (int i = 0; i < count; ++i)
        w.Int(3).Int(2 * i).Int(2 * i + 2).Int(2 * i + 1 + (i % 2) * 2);
    w.ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> materials_model(int materials, int triangles)
{
    CQemWriter w;
    w.Grou(0).Shap().Tag("ITRS").Int(3).Int(triangles);
    for (const Vec& p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}})
        w.Point(p);
    for (int i = 0; i < triangles; ++i)
        w.Int(0).Int(1).Int(2);
    w.Tag("MAFA");
    for (int i = 0; i < triangles; ++i)
        w.Int(i % materials);
    w.Tag("MATL").Int(materials);
    for (int m = 0; m < materials; ++m) {
        // Every material gets the same eleven bytes, followed by an int 0.
        for (unsigned char b : {51, 51, 51, 204, 204, 204, 0, 0, 0, 200, 255})
            w.Byte(b);
        w.Int(0);
    }
    w.ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> shapes_model(int shapes)
{
    CQemWriter w;
    w.Grou(0);
    for (int s = 0; s < shapes; ++s) {
        w.Shap().Tag("GEOM").Len().Int(3).Int(1).Int(4).Int(0);
        // Shapes are placed 256 to a row, one unit apart: s = 300 sits at (44, 1).
        const float x = float(s % 256), y = float(s / 256);
        w.Point({x, y, 0}).Point({x + 1, y, 0}).Point({x, y + 1, 0});
        w.Int(3).Int(0).Int(1).Int(2).ShapEnd();
    }
    w.GrouEnd().Eof();
    return w.Finish();
}

std::vector<unsigned char> animation_model(int commands, bool spins)
{
    CQemWriter w;
    w.AnimBegin(100, 25);
    for (int i = 0; i < commands; ++i) {
        // Every command is the same SPIN or WAIT block; one cube group follows the animation.
        if (spins)
            w.Tag("SPIN").Int(0).Int(100).Int(1).Int(1);
        else
            w.Tag("WAIT").Int(0).Int(100);
    }
    w.AnimEnd().Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

std::string model_solids_scene(const std::string& url, int solids, bool queries)
{
    std::string scene = "<Scene id=\"s\">";
    for (int i = 0; i < solids; ++i) {
        const std::string n = std::to_string(i);
        // Solids sit on a grid 8 wide with spacing 3, so i = 9 is at (3, 3, 0). With queries,
        // "?v=i" makes each url distinct.
        scene += "<Solid id=\"a" + n + "\" position=\"" + std::to_string(3 * (i % 8)) + " " + std::to_string(3 * (i / 8)) +
                 " 0\" fixed=\"1\"><GeomURL id=\"g" + n + "\" url=\"" + url + (queries ? "?v=" + n : "") +
                 "\"/></Solid>";
    }
    return scene + "</Scene>";
}

std::string texts_scene(int texts, int characters)
{
    // An internal DTD entity t holds the run of W characters, so each text="&t;" expands to it
    // without the document repeating it.
    std::string scene = "<?xml version=\"1.0\"?>\n<!DOCTYPE Scene [\n<!ENTITY t \"" + std::string(std::size_t(characters), 'W') +
                        "\">\n]>\n<Scene id=\"s\">";
    for (int i = 0; i < texts; ++i) {
        const std::string n = std::to_string(i);
        scene += "<Solid id=\"a" + n + "\" position=\"0 " + std::to_string(2 * i) + " 0\" fixed=\"1\"><GeomText id=\"t" + n +
                 "\" text=\"&t;\" bold=\"1\" thickness=\"1\"/></Solid>";
    }
    return scene + "</Scene>";
}
