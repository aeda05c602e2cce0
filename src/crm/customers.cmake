# The customer list, its search, the login log and the logins chart.
find_package(Qt6 REQUIRED COMPONENTS Charts)
# kv_ui is defined in another folder, which must see the target.
set_target_properties(Qt6::Charts PROPERTIES IMPORTED_GLOBAL TRUE)
target_link_libraries(kv_ui PUBLIC Qt6::Charts)
target_sources(kv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCustomerQuery.cpp)
