# Tests of the small main-window dialogs: widgets and HTML views, a real server and its SQLite demo database.
kv_add_test(tst_mainwin_dialogs LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwin_dialogs.cpp
  LIBS kv_ui kv_server_test_support kv_ui_test_support TIMEOUT 300)
