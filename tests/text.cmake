# The text and file layer's tests: no widgets, so they need only Qt Test.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)

foreach(suite test_text test_fileio)
    add_executable(${suite} ${CMAKE_CURRENT_LIST_DIR}/${suite}.cpp)
    set_target_properties(${suite} PROPERTIES AUTOMOC ON)
    target_link_libraries(${suite} PRIVATE ovrestal_text Qt6::Test)
    add_test(NAME ${suite} COMMAND ${suite})
    set_tests_properties(${suite} PROPERTIES TIMEOUT 120)
endforeach()

# Dropping root's capabilities and locks held by another program: shared with the
# window's tests.
target_sources(test_fileio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support/privileges.cpp)
target_include_directories(test_fileio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_include_directories(test_text PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
