# libFuzzer target of the bank statement parsers (OFX and CSV), built from the project's libraries.
# Its seed corpus is the folder of sample statements; give libFuzzer a writable folder first so that
# what it finds goes there and never into the sources:
#   bank_files_fuzz -max_total_time=60 -dict=fuzz/bank_files.dict corpus-out/ tests/fixtures/bank-files/
add_executable(bank_files_fuzz "${CMAKE_SOURCE_DIR}/fuzz/BankFileFuzz.cpp")
target_link_libraries(bank_files_fuzz PRIVATE bv_classes)
target_compile_options(bank_files_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(bank_files_fuzz PRIVATE -fsanitize=fuzzer)
set_property(TARGET bank_files_fuzz PROPERTY FUZZ_CORPUS "${CMAKE_SOURCE_DIR}/tests/fixtures/bank-files")
set_property(TARGET bank_files_fuzz PROPERTY FUZZ_DICTIONARY "${CMAKE_SOURCE_DIR}/fuzz/bank_files.dict")
