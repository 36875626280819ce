# The sync payload decoder: a payload text as another device sends it, decoded and read field by field.
brivane_fuzzer(fuzz_sync_payload SOURCES SyncPayloadFuzz.cpp LIBRARIES bv_ledger
               CORPUS corpus/sync_payload DICT sync_payload.dict)
