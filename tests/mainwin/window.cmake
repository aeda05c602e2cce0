add_library(kv_ui_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TMainWindowFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/TMainWindowFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/TMessageBoxCatcher.cpp ${CMAKE_CURRENT_LIST_DIR}/TMessageBoxCatcher.h)
target_include_directories(kv_ui_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_ui_test_support PUBLIC kv_ui kv_server_test_support kv_archive_template Qt6::Widgets Qt6::Test)
kv_target_defaults(kv_ui_test_support)

kv_add_test(tst_mainwin_login LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwin_login.cpp
  LIBS kv_ui_test_support TIMEOUT 300)
kv_add_test(tst_mainwin_window LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwin_window.cpp
  LIBS kv_ui_test_support TIMEOUT 300)
