# What a host that opens no window pays for a display: a process that loads
# the library, makes one call and unloads it, with a display (Qt's offscreen
# platform, which needs no server) against none, side by side.
if(TARGET CRVN2)
  add_executable(load_cost_bench ${CMAKE_CURRENT_LIST_DIR}/load_cost_bench.cpp)
  target_link_libraries(load_cost_bench PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(load_cost_bench PRIVATE CRVN2_SO="$<TARGET_FILE:CRVN2>")
  if(TARGET CRVN2_views)
    add_dependencies(load_cost_bench CRVN2 CRVN2_views CRVN2_viewloader)
  endif()
endif()
