r10_add_bench(db_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/db_bench.cpp LIBS r10db PkgConfig::SQLITE3 Qt6::Core)
