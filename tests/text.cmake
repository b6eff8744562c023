# The text and file layer's tests: no widgets, so they need only Qt Test, and GoogleTest for
# the source the Windows build runs too.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
find_package(GTest REQUIRED)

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

# The portable text layer: one source for both systems (tests/win32 builds it for Windows).
add_executable(test_text ${CMAKE_CURRENT_LIST_DIR}/test_text.cpp)
set_target_properties(test_text PROPERTIES AUTOMOC OFF)
target_include_directories(test_text PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(test_text PRIVATE ovrestal_text GTest::gtest_main)
add_test(NAME test_text COMMAND test_text)
set_tests_properties(test_text PROPERTIES TIMEOUT 120)

# File systems made and mounted for it, and saves killed half way: slow on a busy machine.
add_executable(test_fileio ${CMAKE_CURRENT_LIST_DIR}/test_fileio.cpp)
set_target_properties(test_fileio PROPERTIES AUTOMOC ON)
target_link_libraries(test_fileio PRIVATE ovrestal_text ovrestal_testfiles)
add_test(NAME test_fileio COMMAND test_fileio)
set_tests_properties(test_fileio PROPERTIES TIMEOUT 300)

# The editor's engine below the systems' halves: its store and its rules (tests/win32 builds it
# for Windows).
add_executable(test_engine ${CMAKE_CURRENT_LIST_DIR}/test_engine.cpp)
set_target_properties(test_engine PROPERTIES AUTOMOC OFF)
target_link_libraries(test_engine PRIVATE ovrestal_editorcore GTest::gtest_main)
add_test(NAME test_engine COMMAND test_engine)
set_tests_properties(test_engine PROPERTIES TIMEOUT 120)

# The memo's controller driven alone, no widget made: one source for both systems.
add_executable(test_controller ${CMAKE_CURRENT_LIST_DIR}/test_controller.cpp)
target_link_libraries(test_controller PRIVATE ovrestal_editorcore GTest::gtest_main)
add_test(NAME test_controller COMMAND test_controller)
