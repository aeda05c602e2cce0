# The customer list, its search, the login log and the logins chart.
find_package(Qt6 REQUIRED COMPONENTS Charts)
# kv_ui is defined in another folder, which must see the target.
set_target_properties(Qt6::Charts PROPERTIES IMPORTED_GLOBAL TRUE)
target_link_libraries(kv_ui PUBLIC Qt6::Charts)
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/TCustomerGrid.h
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerRowDelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/TCustomerRowDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmCustomer.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmCustomer.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmLoginLog.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmLoginLog.h
  ${CMAKE_CURRENT_LIST_DIR}/TfrmLoginchart.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmLoginchart.h)
