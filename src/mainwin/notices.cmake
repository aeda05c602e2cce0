# The notice pop-ups of the main window and their texts.
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NoticeTexts.cpp ${CMAKE_CURRENT_LIST_DIR}/NoticeTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmHintNotice.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmHintNotice.h
  ${CMAKE_CURRENT_LIST_DIR}/THintNoticeHost.cpp ${CMAKE_CURRENT_LIST_DIR}/THintNoticeHost.h)
