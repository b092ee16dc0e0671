# Fine structure and centroids; beside them, where Debian's libisospec++-dev is installed,
# IsoSpec computing the same centroids, for comparison only (the library never uses it).
add_executable(fine_bench ${CMAKE_CURRENT_LIST_DIR}/fine_bench.cpp)
target_link_libraries(fine_bench PRIVATE masstools::masstools benchmark::benchmark)
find_package(IsoSpec++ CONFIG QUIET PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/isospec++)
if(IsoSpec++_FOUND AND TARGET IsoSpec++::IsoSpec++)
  target_link_libraries(fine_bench PRIVATE IsoSpec++::IsoSpec++)
  target_compile_definitions(fine_bench PRIVATE MASSTOOLS_BENCH_ISOSPEC=1)
endif()
