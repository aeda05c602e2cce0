kv_add_test(tst_mainwin_notice_texts LABEL unit SOURCES tst_mainwin_notice_texts.cpp LIBS kv_ui)
kv_add_test(tst_mainwin_hintnotice LABEL ui SOURCES tst_mainwin_hintnotice.cpp LIBS kv_ui)
