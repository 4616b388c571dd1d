# The "MainAdvanced" page, the password dialog and the unlock password setting.
add_library(vyrk_unlockpassword STATIC
    UnlockPassword.h UnlockPassword.cpp
)
target_include_directories(vyrk_unlockpassword PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyrk_unlockpassword PUBLIC Qt6::Core Qt6::Network)

add_library(vyrk_advanced STATIC
    TNetworkMacPage.h TNetworkMacPage.cpp
    TfrmPassword.h TfrmPassword.cpp
)
target_include_directories(vyrk_advanced PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyrk_advanced PUBLIC
    vyrk_unlockpassword vyrk_widgets vyrk_link vyrk_protocol Qt6::Widgets)

# Administrator tool: reads the new unlock password from stdin.
qt_add_executable(vyrk-set-unlock-password set_unlock_password_main.cpp)
target_link_libraries(vyrk-set-unlock-password PRIVATE vyrk_unlockpassword vyrk_version)
