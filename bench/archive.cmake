r10_add_bench(archive_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/archive_bench.cpp
  LIBS r10serverplant Qt6::Core)
add_dependencies(archive_bench r10host r10report)
target_compile_definitions(archive_bench PRIVATE R10HOST_PATH="$<TARGET_FILE:r10host>")
