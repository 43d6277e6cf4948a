r10_add_bench(concurrent_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/concurrent_bench.cpp
  LIBS r10benchplant Qt6::Core)
add_dependencies(concurrent_bench r10host r10report)
target_compile_definitions(concurrent_bench PRIVATE R10HOST_PATH="$<TARGET_FILE:r10host>")
