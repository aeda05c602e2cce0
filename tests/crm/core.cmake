# tests of the CRM core
kv_add_test(tst_crm_coded LABEL unit SOURCES tst_crm_coded.cpp LIBS kv_ui)
kv_add_test(tst_crm_rows LABEL ui SOURCES tst_crm_rows.cpp LIBS kv_ui)

# Against SQLite (label integration) and PostgreSQL (label pg); the data module comes from
# kv_crm_test_support.
kv_add_test(tst_crm_core_db LABEL integration SOURCES tst_crm_core_db.cpp
  LIBS kv_crm_test_support TIMEOUT 300)
add_test(NAME tst_crm_core_db_pg COMMAND tst_crm_core_db)
set_tests_properties(tst_crm_core_db_pg PROPERTIES LABELS pg TIMEOUT 300
  ENVIRONMENT "KV_TEST_DB=pg;QT_QPA_PLATFORM=offscreen")

kv_add_test(tst_crm_goods LABEL ui SOURCES tst_crm_goods.cpp
  LIBS kv_crm_test_support kv_ui_test_support TIMEOUT 300)
kv_add_test(tst_crm_fields LABEL ui SOURCES tst_crm_fields.cpp LIBS kv_ui_test_support)
