# The Debian package: CPack's DEB generator. Its Depends come from dpkg-shlibdeps (the Debian
# packages of the libraries the programs link), plus what is loaded at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VYRK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${VYRK_VERSION})
set(CPACK_PACKAGE_VENDOR "VYRK Electronics Co.,Ltd.")
set(CPACK_PACKAGE_CONTACT ${VYRK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for IO-Link masters over Ethernet")
# Debian shows the long description as it is: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "VYRKIOLinkTool identifies the IO-Link masters of VYRK Electronics Co.,Ltd. on"
    "the network and configures them over Ethernet (UDP port 20000, TCP port"
    "12345): the network and MAC settings, the pin functions, safe states, IO-Link"
    "cycle times and device validation of each port, the identity and ISDU"
    "parameters of the IO-Link devices (named by their IODD), and the channel setup"
    "of the maker's digital I/O modules. Configurations can be saved, compared,"
    "applied and reported."
    "."
    "The package also holds the simulated master vyrk-master-sim, which makes the"
    "tool usable without hardware, the IODD checker vyrk-iodd and"
    "vyrk-set-unlock-password.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Platform and image plugins come with libqt6gui6, which the programs link.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
