r10_add_bench(reports_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reports_bench.cpp
  LIBS r10reports r10benchplant Qt6::Widgets)
