vyrk_add_test(tst_networkmac SOURCES tst_networkmac.cpp LIBS vyrk_advanced vyrk_sim LABELS gui)
vyrk_add_test(tst_password SOURCES tst_password.cpp LIBS vyrk_advanced LABELS gui)
add_dependencies(tst_password vyrk-set-unlock-password)
target_compile_definitions(tst_password PRIVATE
    VYRK_SET_UNLOCK_PASSWORD_EXE="$<TARGET_FILE:vyrk-set-unlock-password>")
