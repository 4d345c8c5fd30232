#pragma once

#include <string>
#include <vector>

// Model files that ask a scene for much work from few bytes, one for each way a file turns its
// data into work: the tests charge them to a scene's budget, the benchmarks measure what each
// unit of that budget costs, and `vt_budget_files` writes them to play.

// One shape of `count` copies of one triangle (three points), refined `level` times by the
// subdivision type, and `emptyFaces` faces without corners after them.
std::vector<unsigned char> equal_triangles_model(int count, int level = 0, int type = 2, int emptyFaces = 0);
// One face shaped as a comb of `teeth` teeth along x, each a thin rectangle of length 1000 on a
// common back: no two of its edges cross, and no two edges that are not neighbours have
// overlapping boxes, yet every tooth lies across the tessellator's sweep at once.
std::vector<unsigned char> comb_face_model(int teeth);
// One shape of `count` triangles side by side along x, each 1 wide and 1 high, in the z = 0 plane;
// along the line y = x when `diagonal`. As a collision volume, `count` pieces in a line, in the
// order they lie along it.
std::vector<unsigned char> strip_model(int count, bool diagonal = false);
// One shape of `triangles` triangles (split between `materials` materials in turn) with that many
// materials.
std::vector<unsigned char> materials_model(int materials, int triangles);
// `shapes` shapes of one small triangle each in one group.
std::vector<unsigned char> shapes_model(int shapes);
// The unit cube, animated by `commands` commands: WAIT commands, or SPIN commands when `spins`.
std::vector<unsigned char> animation_model(int commands, bool spins);
// A scene of `solids` solids in a row, each showing `url` (made distinct by a query string of its
// own when `queries`).
std::string model_solids_scene(const std::string& url, int solids, bool queries);
// A scene of `texts` extruded bold texts of `characters` characters each, given through one entity.
std::string texts_scene(int texts, int characters);
