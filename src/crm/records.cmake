# The customer record, its follow-ups, the owner change and the follow-up report.
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/TCustomerRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmCustAdd.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmCustAdd.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmCustTrace.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmCustTrace.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmTraceDetail.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmTraceDetail.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmTraceList.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmTraceList.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmUpdateCust.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmUpdateCust.h)
