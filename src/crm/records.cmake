# The customer record, its follow-ups, the owner change and the follow-up report.
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerRecord.cpp)
