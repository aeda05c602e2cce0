# Tests of the customer list: its query against SQLite (integration) and PostgreSQL (pg).
kv_add_test(tst_crm_customer_query LABEL integration SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crm_customer_query.cpp
  LIBS kv_crm_test_support TIMEOUT 300)
add_test(NAME tst_crm_customer_query_pg COMMAND tst_crm_customer_query)
set_tests_properties(tst_crm_customer_query_pg PROPERTIES LABELS pg TIMEOUT 300
  ENVIRONMENT "KV_TEST_DB=pg;QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
# The windows, on SQLite.
kv_add_test(tst_crm_customer_window LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crm_customer_window.cpp
  LIBS kv_crm_test_support kv_ui_test_support TIMEOUT 300)
