# The text and file layer's tests: no widgets, so they need only Qt Test.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)

# The file system as the tests see it (extended attributes too), and faults made for
# real (other users among them): shared by every suite.
add_library(ovrestal_testfiles STATIC ${CMAKE_CURRENT_LIST_DIR}/support/testfiles.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/support/privileges.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/support/attributes.cpp)
set_target_properties(ovrestal_testfiles PROPERTIES AUTOMOC ON)
# Another program holding a lock of a given kind (flock, record, OFD).
add_executable(ovrestal_holdlock ${CMAKE_CURRENT_LIST_DIR}/support/holdlock.cpp)
target_compile_definitions(ovrestal_testfiles PRIVATE
                           OVRESTAL_HOLDLOCK="$<TARGET_FILE:ovrestal_holdlock>")
add_dependencies(ovrestal_testfiles ovrestal_holdlock)
target_include_directories(ovrestal_testfiles PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(ovrestal_testfiles PUBLIC Qt6::Test)

foreach(suite test_text test_fileio)
    add_executable(${suite} ${CMAKE_CURRENT_LIST_DIR}/${suite}.cpp)
    set_target_properties(${suite} PROPERTIES AUTOMOC ON)
    target_link_libraries(${suite} PRIVATE ovrestal_text ovrestal_testfiles)
    add_test(NAME ${suite} COMMAND ${suite})
    set_tests_properties(${suite} PROPERTIES TIMEOUT 120)
endforeach()
# File systems made and mounted for it, and saves killed half way: slow on a busy machine.
set_tests_properties(test_fileio PROPERTIES TIMEOUT 300)

# The editor's engine below Qt: its store and its rules.
add_executable(test_engine ${CMAKE_CURRENT_LIST_DIR}/test_engine.cpp)
set_target_properties(test_engine PROPERTIES AUTOMOC ON)
target_link_libraries(test_engine PRIVATE ovrestal_editorcore Qt6::Test)
add_test(NAME test_engine COMMAND test_engine)
set_tests_properties(test_engine PROPERTIES TIMEOUT 120)
