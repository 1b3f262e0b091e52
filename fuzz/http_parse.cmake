# URLs and HTTP header text come from outside (string resources, servers):
# the URL cracker and the header, status-line and Content-Range parsers of
# the HTTP transport, the session's judging of a ranged answer and its
# choice of the validator a resume sends back. Inputs reach past the 256 KiB
# bound of a header block.
crvn2_add_fuzz(http_parse_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_parse_fuzz.cpp
  LIBS wshttp
  RUNS 720000
  MAX_LEN 300000)
