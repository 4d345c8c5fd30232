#pragma once

#include <cstdint>

// Element kind codes. The renderer's drawable factory, the scene's filing of settings and forces,
// the solid's body creation and the scene documents dispatch on them: the values never change.
// 15, 39 and 53 are not used.
enum ElementKind : std::int32_t {
    KIND_ELEMENT = 0, // CSceneElement itself, events and the renderer-facing bases
    KIND_SOLID = 1,
    KIND_SCENE = 2,
    KIND_GEOM = 3,
    KIND_GEOM_URL = 4,
    KIND_REFERENCE = 5, // stands for another element (created by the control host only)
    KIND_GEOM_PRIMITIVE = 6,
    KIND_GEOM_CUBE = 7,
    KIND_GEOM_SPHERE = 8,
    KIND_GEOM_CYLINDER = 9,
    KIND_GEOM_CONE = 10,
    KIND_GEOM_BLOCK = 11,
    KIND_GEOM_PLAN = 12,
    KIND_GEOM_TEXT = 13,
    KIND_FORCE = 14,
    KIND_TWO_BODY_FORCE = 16,
    KIND_DAMPING_FORCE = 17,
    KIND_DAMPING_SOLID_FORCE = 18,
    KIND_DRAG_FORCE = 19,
    KIND_GRAVITY_FORCE = 20,
    KIND_EXPLODE_FORCE = 21,
    KIND_VECTOR_FORCE = 22,
    KIND_ROTATE_FORCE = 23,
    KIND_SHOOT_FORCE = 24,
    KIND_SPRING_FORCE = 25,
    KIND_SOLID_FORCE = 26, // also ArchimedeanForce, which sets no code of its own
    KIND_WIND_FORCE = 27,
    KIND_LINK = 28,
    KIND_AXIS_LINK = 29,
    KIND_CYLINDRICAL_LINK = 30,
    KIND_SPHERICAL_LINK = 31,
    KIND_SPHERICAL_PLAN_LINK = 32,
    KIND_VOL = 33,
    KIND_VOL_BOUNDING = 34,
    KIND_VOL_BOX = 35,
    KIND_VOL_CYLINDER = 36,
    KIND_VOL_GEOM = 37,
    KIND_VOL_PLAN = 38,
    KIND_VOL_RAY = 40,
    KIND_VOL_REF = 41, // the control's volume reference
    KIND_VOL_SPHERE = 42,
    KIND_SCENE_SETTING = 43, // only while a setting is being constructed
    KIND_ENV_MAP = 44,
    KIND_LIMIT = 45,
    KIND_FOG = 46,
    KIND_SOLID_CAMERA = 47,
    KIND_SOLID_DIR_LIGHT = 48,
    KIND_SOLID_LIGHT = 49,
    KIND_SOLID_POINT_LIGHT = 50,
    KIND_SOLID_SPOT_LIGHT = 51,
    KIND_DEFORMER = 52, // DeformerSinus and its base
    KIND_PARTICLE_SYSTEM = 54,
};
