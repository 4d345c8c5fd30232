# Fonts and glyph outlines of the Win32 stand-in (CreateFontA, SelectObject, DeleteObject,
# GetGlyphOutlineA) over FreeType and fontconfig. Included from the top-level CMakeLists. The
# font table is process-wide: the fonts are part of the services library (platform/services),
# and vt_platform_fonts names it for the targets that use them.

pkg_check_modules(VT_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(VT_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

vt_add_services(TARGET vt_platform_fonts SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FontFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontMatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeOutlineWriter.cpp
  HEADERS ${CMAKE_CURRENT_LIST_DIR}/GlyphOutline.h
  PRIVATE_DEPS vt_platform_text PkgConfig::VT_FREETYPE PkgConfig::VT_FONTCONFIG
)
# The glyph outline records name the window layer's constants.
target_link_libraries(vt_platform_fonts INTERFACE vt_platform_win32)
