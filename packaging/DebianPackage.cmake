# The Debian package of the installed tree (cpack -G DEB, or the package target): its name, its
# version, what it needs to run and its maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vpn-quillon)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "VPN Quillon maintainers <maintainers@users.noreply.c-seed-62a69c3a.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN server for a few road-warrior clients, set up in one window")
set(CPACK_PACKAGE_DESCRIPTION
    "VPN Quillon turns this machine into an L2TP over IPSec, IKEv2 and PPTP server
for a few remote clients. Its one window validates the settings, writes the
configuration of strongSwan, xl2tpd, pptpd and pppd, and starts and stops the
server. The server runs in a small machine of its own, made of namespaces over
this system, which keeps every change it makes under /var/lib/vpn-quillon.")

# The libraries the programs link with, as dpkg-shlibdeps finds them, and what they run: the VPN
# daemons, the machine's system bus and polkit, the DNS add-on's server, the filter and the
# tools of the sandbox and the startup item. Qt draws its text in the DejaVu fonts when the
# system has no other.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
    strongswan-charon strongswan-swanctl strongswan-pki libcharon-extra-plugins
    libcharon-extauth-plugins libstrongswan-standard-plugins libstrongswan-extra-plugins
    xl2tpd pptpd ppp bind9 nftables iproute2
    dbus-daemon polkitd pkexec libglib2.0-bin
    procps mount bzip2 fonts-dejavu-core)

# What Debian asks of every package in its documentation folder: the copyright and the changelog,
# compressed; the changelog's date is SOURCE_DATE_EPOCH's when it is set.
set(quillon_doc_dir "share/doc/${CPACK_PACKAGE_NAME}")
string(TIMESTAMP QUILLON_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" debian/changelog @ONLY)
add_custom_command(OUTPUT debian/changelog.gz
    COMMAND gzip -9 --no-name --stdout debian/changelog >debian/changelog.gz
    DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog")
add_custom_target(debian_changelog ALL DEPENDS debian/changelog.gz)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz"
              "${CMAKE_CURRENT_LIST_DIR}/debian/copyright"
        DESTINATION "${quillon_doc_dir}")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst"
    "${CMAKE_CURRENT_LIST_DIR}/debian/prerm"
    "${CMAKE_CURRENT_LIST_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# Builds what the package holds, and only that (not the tests), then packs it. A part of the install
# that is built adds its target here with add_dependencies(debian_package ...).
add_custom_target(debian_package
    COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Packing the Debian package"
    VERBATIM)
add_dependencies(debian_package application debian_changelog)
if(TARGET desktop_icons)
    add_dependencies(debian_package desktop_icons)
endif()
