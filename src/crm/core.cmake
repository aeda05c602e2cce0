# target_sources(kv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/...) of the CRM core
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PrepareBound.cpp ${CMAKE_CURRENT_LIST_DIR}/PrepareBound.h
  ${CMAKE_CURRENT_LIST_DIR}/DayPicker.cpp ${CMAKE_CURRENT_LIST_DIR}/DayPicker.h
  ${CMAKE_CURRENT_LIST_DIR}/CodedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequiredFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TCrmRowsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmGoods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmGoods.h
  ${CMAKE_CURRENT_LIST_DIR}/TGoodsItem.h
  ${CMAKE_CURRENT_LIST_DIR}/TOperatorChoice.h
  ${CMAKE_CURRENT_LIST_DIR}/TVisibilityRule.cpp)
