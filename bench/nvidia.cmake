# Benchmarks of the NVIDIA driver's mode computations, included by
# bench/CMakeLists.txt once Google Benchmark is found.
if(TARGET nvidia_objs)
  add_executable(nvidia_bench ${CMAKE_CURRENT_LIST_DIR}/nvidia_bench.cc)
  # Linking the object library brings the driver's objects and headers.
  target_link_libraries(nvidia_bench PRIVATE nvidia_objs accel benchmark::benchmark)
  target_include_directories(nvidia_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
