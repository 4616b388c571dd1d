add_library(vyrk_adapters STATIC
    ${CMAKE_CURRENT_LIST_DIR}/RawAdapter.h
    ${CMAKE_CURRENT_LIST_DIR}/AdapterSource.h
    ${CMAKE_CURRENT_LIST_DIR}/AdapterSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uAdapterInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/uAdapterInfo.cpp
)
target_include_directories(vyrk_adapters PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyrk_adapters PUBLIC Qt6::Core Qt6::Network)
