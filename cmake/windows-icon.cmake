# An icon for windres, laid out as icotool promises rather than as a converter's defaults
# happen to fall: each of BITMAPS (PNG files) a 32-bit bitmap with its mask, which every
# Windows draws, and each of PNGS (the 256-pixel picture) kept as PNG, as Windows takes an
# image that large.
find_program(OVRESTAL_ICOTOOL icotool REQUIRED) # icoutils

function(ovrestal_windows_icon ico)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BITMAPS;PNGS")
    set(raw)
    foreach(png IN LISTS arg_PNGS)
        list(APPEND raw --raw=${png})
    endforeach()
    add_custom_command(OUTPUT ${ico}
                       COMMAND ${OVRESTAL_ICOTOOL} --create --icon --bit-depth=32
                               --output=${ico} ${arg_BITMAPS} ${raw}
                       DEPENDS ${arg_BITMAPS} ${arg_PNGS} VERBATIM)
endfunction()
