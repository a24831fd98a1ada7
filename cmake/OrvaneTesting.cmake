# orvane_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>]
#                  [LABELS <label>] [WRAPPER <program>])
#
# One test executable with GoogleTest, linked with the test support main (which gives every
# test case its own fresh system root and XDG folders) and registered case by case with CTest,
# labelled with its name unless LABELS gives the label. WRAPPER runs each case (and the listing of the cases) through a program, such as the one that
# gives a window test its own X server.
include(GoogleTest)
find_package(GTest REQUIRED)

function(orvane_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane::testsupport_main GTest::gtest GTest::gmock)
  if(ARG_WRAPPER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_WRAPPER})
  endif()
  set(label ${name})
  if(ARG_LABELS)
    set(label ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${label})
endfunction()

# orvane_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# Benchmarks are built with every build and run by hand; they are not CTest cases.
function(orvane_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane::testsupport benchmark::benchmark_main)
endfunction()
