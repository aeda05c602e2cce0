# target_sources(kv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/...) of the CRM customers
