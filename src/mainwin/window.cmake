target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ClientApplication.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientApplication.h
  ${CMAKE_CURRENT_LIST_DIR}/ContactImages.cpp ${CMAKE_CURRENT_LIST_DIR}/ContactImages.h
  ${CMAKE_CURRENT_LIST_DIR}/InstalledPrograms.cpp ${CMAKE_CURRENT_LIST_DIR}/InstalledPrograms.h
  ${CMAKE_CURRENT_LIST_DIR}/MenuRules.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuRules.h
  ${CMAKE_CURRENT_LIST_DIR}/TContactTree.cpp ${CMAKE_CURRENT_LIST_DIR}/TContactTree.h
  ${CMAKE_CURRENT_LIST_DIR}/TFileShareWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/TFormRegistry.h
  ${CMAKE_CURRENT_LIST_DIR}/TTalkWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmLogin.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmLogin.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmMain.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmMain.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmMainEvents.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmMainSession.cpp)
