# The bank statement parsers (OFX and CSV): a statement file's bytes, read by both parsers with
# matching hints. The seed corpus is the folder of sample statements.
brivane_fuzzer(fuzz_bank_files SOURCES BankFileFuzz.cpp LIBRARIES bv_classes
               CORPUS ../tests/fixtures/bank-files DICT bank_files.dict)
