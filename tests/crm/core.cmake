# tests of the CRM core
kv_add_test(tst_crm_coded LABEL unit SOURCES tst_crm_coded.cpp LIBS kv_ui)
kv_add_test(tst_crm_rows LABEL ui SOURCES tst_crm_rows.cpp LIBS kv_ui)
