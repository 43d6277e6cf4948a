r10_add_bench(engine_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
          ${CMAKE_SOURCE_DIR}/tests/engine/testreports.h ${CMAKE_SOURCE_DIR}/tests/engine/testreports.cpp
  LIBS r10engine)
target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine)
# The same table written with ReportLab, run in the same benchmark program.
target_compile_definitions(engine_bench PRIVATE
  R10_REPORTLAB_TABLE="${CMAKE_CURRENT_LIST_DIR}/reportlab_table.py")
