# Every fuzz target and the window-side sources it compiles in directly, so that the fuzz
# build needs no widgets.
set(VYRK_FUZZ_TARGETS fuzz_datagram fuzz_stream fuzz_decoders
    fuzz_isdutext fuzz_channelbits fuzz_portfunctionblock fuzz_windowvalues)
set(_dd ${PROJECT_SOURCE_DIR}/devicedialog)
set(_mw ${PROJECT_SOURCE_DIR}/mainwindow)
set(VYRK_FUZZ_SOURCES_fuzz_isdutext ${_dd}/IsduText.cpp)
set(VYRK_FUZZ_SOURCES_fuzz_channelbits ${_dd}/ChannelBits.cpp)
set(VYRK_FUZZ_SOURCES_fuzz_portfunctionblock ${_mw}/PortFunctionBlock.cpp)
# Targets of the device parameters link their Qt-Core-only library.
list(APPEND VYRK_FUZZ_TARGETS fuzz_iodd)
set(VYRK_FUZZ_LIBS_fuzz_iodd vyrk_deviceparameters)
set(VYRK_FUZZ_SOURCES_fuzz_windowvalues ${_dd}/IsduText.cpp ${_dd}/ChannelBits.cpp
    ${_dd}/DeviceModelTable.cpp ${_dd}/FrameLayouts.cpp ${_mw}/PortFunctionBlock.cpp)
