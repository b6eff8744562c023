# The program's icon at every size, for both systems, made at build time from its one
# picture, MAINICON.xpm (32 pixels), by one rule: it is scaled up pixel for pixel to a common
# multiple of both sizes, then down by whole cells, each cell its share of a pixel
# (ImageMagick's -scale does both). So multiples of 32 keep its hard edges and its few
# colours, and 48 is drawn as its outline would render there.
find_program(OVRESTAL_CONVERT convert REQUIRED)
set(OVRESTAL_MAINICON ${CMAKE_CURRENT_LIST_DIR}/MAINICON.xpm)

# Renders the icon at each size of ARGN as FOLDER/SIZE.png; OUT names the files.
function(ovrestal_mainicon_pngs folder out)
    set(files)
    foreach(size IN LISTS ARGN)
        set(common 1) # the greatest power of two dividing both, up to 32
        math(EXPR next "${common} * 2")
        math(EXPR rest "${size} % ${next}")
        while(common LESS 32 AND rest EQUAL 0)
            set(common ${next})
            math(EXPR next "${common} * 2")
            math(EXPR rest "${size} % ${next}")
        endwhile()
        math(EXPR multiple "${size} * 32 / ${common}")
        set(png ${folder}/${size}.png)
        # No time or date in the file: the same picture gives the same bytes.
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${OVRESTAL_CONVERT} ${OVRESTAL_MAINICON} -scale ${multiple}x${multiple}
                    -scale ${size}x${size} -strip -define png:exclude-chunks=date,time
                    PNG32:${png}
            DEPENDS ${OVRESTAL_MAINICON} VERBATIM)
        list(APPEND files ${png})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
