# The way back from an install without DESTDIR (into ~/.local, say): removes the files the
# install put in place, as its manifest lists them, then updates that prefix's MIME and
# desktop-entry databases, so that nothing names the program once it is gone. Folders
# stay: others' files may share them.
#   cmake -DMANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} is missing: nothing was installed from this build folder")
endif()
file(STRINGS "${MANIFEST}" files)
set(OVRESTAL_DATADIR)
foreach(file IN LISTS files)
    if(file MATCHES "^(.*)/applications/[^/]+\\.desktop$")
        set(OVRESTAL_DATADIR "${CMAKE_MATCH_1}")
    endif()
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    endif()
endforeach()
if(OVRESTAL_DATADIR)
    include(${CMAKE_CURRENT_LIST_DIR}/update-databases.cmake)
endif()
