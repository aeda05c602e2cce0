# Customer records and follow-ups: the data against SQLite (label integration) and PostgreSQL
# (label pg), the dialogs on SQLite.
add_library(kv_crm_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TCrmDemoDatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/TCrmDemoDatabase.h)
target_include_directories(kv_crm_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_crm_test_support PUBLIC kv_ui kv_server_test_support)
kv_target_defaults(kv_crm_test_support)

kv_add_test(tst_crm_records LABEL integration SOURCES tst_crm_records.cpp
  LIBS kv_crm_test_support TIMEOUT 300)
add_test(NAME tst_crm_records_pg COMMAND tst_crm_records)
set_tests_properties(tst_crm_records_pg PROPERTIES LABELS pg TIMEOUT 300
  ENVIRONMENT "KV_TEST_DB=pg;QT_QPA_PLATFORM=offscreen")

kv_add_test(tst_crm_record_dialogs LABEL ui SOURCES tst_crm_record_dialogs.cpp
  LIBS kv_crm_test_support kv_ui_test_support TIMEOUT 300)
