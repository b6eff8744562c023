# Copies files into a fresh STAGE folder as a package holds them: FILES is "SOURCE>NAME"
# pairs joined by "|" (NAME relative to STAGE), each copied with mode 0644 (0755 for an
# .exe) and given the time TIME (seconds since 1970), so that a package of them has the
# same bytes whenever and wherever it is made. KEEP, names joined by "|", are the only
# files left in the folder KEPT_IN (the packages): a package of another name is stale.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
string(REPLACE "|" ";" pairs "${FILES}")
set(staged "")
foreach(pair IN LISTS pairs)
    string(REPLACE ">" ";" parts "${pair}")
    list(GET parts 0 source)
    list(GET parts 1 name)
    get_filename_component(folder "${STAGE}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${source}" "${STAGE}/${name}")
    if(name MATCHES "\\.exe$")
        file(CHMOD "${STAGE}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD "${STAGE}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    list(APPEND staged "${STAGE}/${name}")
endforeach()
execute_process(COMMAND touch -d @${TIME} ${staged} COMMAND_ERROR_IS_FATAL ANY)

if(DEFINED KEPT_IN)
    string(REPLACE "|" ";" keep "${KEEP}")
    file(GLOB present "${KEPT_IN}/*")
    foreach(file IN LISTS present)
        get_filename_component(name "${file}" NAME)
        if(NOT name IN_LIST keep)
            file(REMOVE "${file}")
        endif()
    endforeach()
endif()
