vyrk_add_test(tst_adapterinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adapterinfo.cpp
    LIBS vyrk_adapters LABELS adapters)
