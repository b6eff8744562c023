# 32-bit Windows (x86); runs on 64-bit Windows too.
set(OVRESTAL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
