# Cross-compiling for Windows with Debian's mingw-w64 compilers (posix threads, for
# std::thread and friends), shared by the two toolchain files that set OVRESTAL_MINGW_ARCH.
# Everything is linked statically: one self-contained exe, no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${OVRESTAL_MINGW_ARCH})
set(triplet ${OVRESTAL_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under wine, in a prefix of this build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)

# The same sources give the same bytes in any folder, at any time: the link's time stamp is
# the last commit's (SOURCE_DATE_EPOCH, which ld reads), as are the times in the packages.
get_filename_component(OVRESTAL_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(OVRESTAL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${OVRESTAL_SOURCE_ROOT} log -1 --format=%ct
                    OUTPUT_VARIABLE OVRESTAL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
endif()
# Outside a clone, and never before 1980, the earliest time a zip holds.
if(NOT OVRESTAL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" OR OVRESTAL_SOURCE_DATE_EPOCH LESS 315532800)
    set(OVRESTAL_SOURCE_DATE_EPOCH 315532800)
endif()
# What writes a PE file (ld, objcopy) runs under this prefix.
set(OVRESTAL_AT_SOURCE_DATE ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${OVRESTAL_SOURCE_DATE_EPOCH})
set(CMAKE_C_LINKER_LAUNCHER ${OVRESTAL_AT_SOURCE_DATE})
set(CMAKE_CXX_LINKER_LAUNCHER ${OVRESTAL_AT_SOURCE_DATE})
