# zel_add_e2e_tests(target): links the test support into `target` and
# registers its tests so that ctest stages the install tree first. Include
# this file from any component's CMakeLists:
#   include(${PROJECT_SOURCE_DIR}/tests/support/ZelTestSupport.cmake)
include_guard(GLOBAL)

function(zel_add_e2e_tests target)
  target_link_libraries(${target} PRIVATE zel_test_support)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/root_environment.cc)
  add_dependencies(${target} zel_command_standin)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                       PROPERTIES FIXTURES_REQUIRED staged_root)
endfunction()
