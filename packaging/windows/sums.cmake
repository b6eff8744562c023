# Writes SUMS: the SHA-256 of each of FILES (names joined by "|"), as sha256sum prints it, so
# that sha256sum -c checks them in that folder.
string(REPLACE "|" ";" files "${FILES}")
set(lines "")
foreach(file IN LISTS files)
    get_filename_component(file_name "${file}" NAME)
    file(SHA256 "${file}" sum)
    string(APPEND lines "${sum}  ${file_name}\n")
endforeach()
file(WRITE "${SUMS}" "${lines}")
