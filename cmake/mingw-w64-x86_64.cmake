# 64-bit Windows (x64).
set(OVRESTAL_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
