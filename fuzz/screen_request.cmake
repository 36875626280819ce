# The screen server's request handling: bytes of one connection, taken header first as the server
# takes them.
brivane_fuzzer(fuzz_screen_request SOURCES ScreenRequestFuzz.cpp LIBRARIES bv_web
               CORPUS corpus/screen_request DICT screen_request.dict)
add_dependencies(fuzz_screen_request brivane_resources)
