r10_add_bench(hostdb_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hostdb_bench.cpp LIBS r10hostdbcore)
