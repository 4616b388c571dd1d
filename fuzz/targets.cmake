# Every fuzz target, the Qt-Core-only libraries it links and the window-side sources it
# compiles in directly, so that the fuzz build needs no widgets.
set(VYRK_FUZZ_TARGETS fuzz_datagram fuzz_stream fuzz_decoders
    fuzz_isdutext fuzz_channelbits fuzz_portfunctionblock fuzz_windowvalues)
set(_dd ${PROJECT_SOURCE_DIR}/devicedialog)
set(VYRK_FUZZ_LIBS_fuzz_isdutext vyrk_codecs)
set(VYRK_FUZZ_LIBS_fuzz_channelbits vyrk_codecs)
set(VYRK_FUZZ_LIBS_fuzz_portfunctionblock vyrk_codecs)
# Targets of the device parameters link their Qt-Core-only library.
list(APPEND VYRK_FUZZ_TARGETS fuzz_iodd)
set(VYRK_FUZZ_LIBS_fuzz_iodd vyrk_deviceparameters)
set(VYRK_FUZZ_SOURCES_fuzz_windowvalues ${_dd}/DeviceModelTable.cpp ${_dd}/FrameLayouts.cpp)
set(VYRK_FUZZ_LIBS_fuzz_windowvalues vyrk_codecs)
# The configuration reader.
list(APPEND VYRK_FUZZ_TARGETS fuzz_configuration)
set(VYRK_FUZZ_LIBS_fuzz_configuration vyrk_configuration)
# The simulated master's state file.
list(APPEND VYRK_FUZZ_TARGETS fuzz_simstate)
set(VYRK_FUZZ_LIBS_fuzz_simstate vyrk_sim)
# A line of the commissioning log.
list(APPEND VYRK_FUZZ_TARGETS fuzz_commissioninglog)
set(VYRK_FUZZ_LIBS_fuzz_commissioninglog vyrk_commissioning)
# The traffic view's frame descriptions.
list(APPEND VYRK_FUZZ_TARGETS fuzz_framedescriber)
set(VYRK_FUZZ_LIBS_fuzz_framedescriber vyrk_traffic)
# Address ranges typed by a user.
list(APPEND VYRK_FUZZ_TARGETS fuzz_addressrange)
set(VYRK_FUZZ_LIBS_fuzz_addressrange vyrk_session)
# The simulated master's standard-input commands.
list(APPEND VYRK_FUZZ_TARGETS fuzz_simcommand)
set(VYRK_FUZZ_LIBS_fuzz_simcommand vyrk_sim)
