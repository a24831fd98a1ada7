# orvane_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
#
# One test executable with GoogleTest, linked with the test support main (which gives every
# test case its own fresh system root and XDG folders) and registered case by case with CTest.
include(GoogleTest)
find_package(GTest REQUIRED)

function(orvane_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane::testsupport_main GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${name}")
endfunction()

# orvane_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# Benchmarks are built with every build and run by hand; they are not CTest cases.
function(orvane_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane::testsupport benchmark::benchmark_main)
endfunction()
