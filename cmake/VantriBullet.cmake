# Bullet in double precision, as the physics kit and the programs that drive Bullet beside it find
# it: vt_find_bullet(PREFIX) makes the imported target PkgConfig::PREFIX.
#
# Only the release the kit is written against is taken. The kit derives from Bullet's pair cache,
# dispatcher and solver, reads and writes their protected members, and keeps to orders Bullet
# does not promise (its tree walks, its lists of bodies and manifolds, the calls of its solver);
# any release may change them without changing an interface, and a kit built on another would
# still compile and step differently, or wrongly. docs/design.md lists each of them with the test
# that compares the kit with Bullet's own classes: those tests are what to run before this
# version (and BT_BULLET_VERSION in platform/physics/BulletRelease.h) moves to another release.
set(VT_BULLET_VERSION 3.24)
macro(vt_find_bullet prefix)
  pkg_check_modules(${prefix} IMPORTED_TARGET bullet-float64=${VT_BULLET_VERSION})
  if(NOT ${prefix}_FOUND)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --modversion bullet-float64
                    OUTPUT_VARIABLE _vt_bullet_found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT _vt_bullet_found)
      set(_vt_bullet_found "none")
    endif()
    message(FATAL_ERROR "The physics kit needs Bullet ${VT_BULLET_VERSION} in double precision "
                        "(pkg-config bullet-float64 = ${VT_BULLET_VERSION}, Debian's libbullet-dev); "
                        "found ${_vt_bullet_found}. The kit relies on internals of that release "
                        "(docs/design.md, Bullet's internals).")
  endif()
endmacro()
