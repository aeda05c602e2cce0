# The small windows around the main window.
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TfrmAbout.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmAbout.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmAdv.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmAdv.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmDisConnectUser.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmDisConnectUser.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmInputNotice.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmInputNotice.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmPwdModify.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmPwdModify.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmReg.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmReg.h)
