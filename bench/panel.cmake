r10_add_bench(panel_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_bench.cpp
  LIBS r10panel r10benchplant Qt6::Widgets)
