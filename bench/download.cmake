# Download of a large file from the loopback test server: the program's HTTP
# stack (WsHttpSession streaming into a file, as the download dialog's
# request runs it) and the whole Downloader program, each against "curl -o"
# of the same URL, with the time and the peak resident memory of both,
# measured in one run.
if(TARGET wshttp AND EXISTS ${PROJECT_SOURCE_DIR}/tests/support/http_test_server.cpp)
  add_executable(download_bench
    ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/http_test_server.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/http_test_scenario.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/test_pki.cpp)
  target_include_directories(download_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(download_bench PRIVATE wshttp Threads::Threads)
  # With the program built, the whole program runs against curl as well.
  if(TARGET Downloader AND TARGET downloader_app)
    target_link_libraries(download_bench PRIVATE downloader_app)
    target_compile_definitions(download_bench PRIVATE DOWNLOADER_PROGRAM="$<TARGET_FILE:Downloader>")
    add_dependencies(download_bench Downloader)
  endif()
endif()
