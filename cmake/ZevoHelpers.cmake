# zevo_library(NAME SOURCES... USES libs...): one static library per subsystem folder.
# USES names what the folder may depend on, so the direction of the build stays visible.
function(zevo_library name)
  cmake_parse_arguments(ZL "" "" "SOURCES;USES" ${ARGN})
  add_library(${name} STATIC ${ZL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ZL_USES})
endfunction()

# zevo_test(NAME SOURCES... USES libs...): a GoogleTest binary under CTest.
function(zevo_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_USES} zevo_testmain GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    ZEVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ZEVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
