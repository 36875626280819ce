# The screen server's request handling (fuzz/ScreenRequestFuzz.cpp): bytes of one connection, taken
# header first as the server takes them. Corpus: fuzz/corpus/screen_request; dictionary:
# fuzz/screen_request.dict.
add_executable(fuzz_screen_request ${CMAKE_CURRENT_LIST_DIR}/ScreenRequestFuzz.cpp)
target_link_libraries(fuzz_screen_request PRIVATE bv_web)
target_compile_options(fuzz_screen_request PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_screen_request PRIVATE -fsanitize=fuzzer,address,undefined)
add_dependencies(fuzz_screen_request brivane_resources)
