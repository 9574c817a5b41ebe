# Installation into the system's folders, and the Debian package built from it
# by CPack's DEB generator: `make package` writes
# build/tidex_<version>_<arch>.deb.
include(GNUInstallDirs)

find_program(TIDEX_SCDOC scdoc REQUIRED)
find_program(TIDEX_GZIP gzip REQUIRED)

# The release date is written once, in the metainfo's release entry; the
# manuals carry it too.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/com.velmora.tidex.metainfo.xml tidex_release
     REGEX "<release version=\"${PROJECT_VERSION}\" date=\"[0-9-]+\"")
if(NOT tidex_release MATCHES "date=\"([0-9]+-[0-9]+-[0-9]+)\"")
  message(FATAL_ERROR "packaging/com.velmora.tidex.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
set(TIDEX_RELEASE_DATE ${CMAKE_MATCH_1})

# Files compressed as Debian ships them: gzip -9, without name or time stamp.
function(tidex_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${TIDEX_GZIP} ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

# --- Manuals: docs/NAME.1.scd -> share/man/man1/NAME.1.gz -------------------------
# tidex-cli(1) is written from docs/tidex-cli.1.scd.in and the contract's
# commands at configure time (cmake/Core.cmake).
set(TIDEX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${TIDEX_MAN_DIR})
set(tidex_manuals)
foreach(name tidex tidex-cli)
  if(name STREQUAL "tidex-cli")
    set(source ${TIDEX_CLI_MANUAL_SOURCE})
  else()
    set(source ${CMAKE_SOURCE_DIR}/docs/${name}.1.scd)
  endif()
  set(roff ${TIDEX_MAN_DIR}/${name}.1)
  add_custom_command(
    OUTPUT ${roff}
    COMMAND sh -c "SOURCE_DATE_EPOCH=$(date -u -d \"$1\" +%s) \"$2\" < \"$3\" > \"$4\"" sh
            ${TIDEX_RELEASE_DATE} ${TIDEX_SCDOC} ${source} ${roff}
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/packaging/com.velmora.tidex.metainfo.xml
    COMMENT "Manual ${name}(1)"
    VERBATIM)
  tidex_gzip(${roff} ${roff}.gz)
  list(APPEND tidex_manuals ${roff} ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(TIDEX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
tidex_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${TIDEX_CHANGELOG_GZ})
add_custom_target(tidex-docs ALL DEPENDS ${tidex_manuals} ${TIDEX_CHANGELOG_GZ})

# --- The shipped programs, hardened -------------------------------------------------
# As Debian builds its own packages (dpkg-buildflags, with bindnow): a stack
# protector, fortified libc calls where optimised, and a global offset table
# that is read-only once the program has started. The tests' own code is
# built without them.
option(TIDEX_HARDENING "Build the programs with stack protector, fortified libc calls, full RELRO"
       ON)
if(TIDEX_HARDENING)
  foreach(target tidex_base tidex_platform_linux tidex_core tidex_shell tidex tidex-cli)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endforeach()
  foreach(target tidex tidex-cli)
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endforeach()
endif()

# --- What is installed -------------------------------------------------------------
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tidex tidex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the installation strips (CPack does), the compilers' .comment and the
# bare .note sections go as well, as Debian's own packages are stripped.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tidex tidex-cli)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES packaging/com.velmora.tidex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/com.velmora.tidex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES icons/32x32.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME com.velmora.tidex.png)
install(FILES icons/128x128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME com.velmora.tidex.png)
install(FILES icons/128x128@2x.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME com.velmora.tidex.png)
install(FILES icons/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME com.velmora.tidex.svg)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${TIDEX_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package ----------------------------------------------------------
set(TIDEX_PACKAGE_MAINTAINER "velmora <tidex@velmora.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidex)
set(CPACK_PACKAGE_VENDOR velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tidy up the files and folders on the Desktop")
# The long description is read here: through CPACK_PACKAGE_DESCRIPTION_FILE
# CPack would write its quotes as XML entities. CPack puts the summary first.
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
# The texts reach the package as written, quotes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmora.com/tidex/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TIDEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binaries link (dpkg-shlibdeps; Qt WebEngine's entry
# brings its helper process, libqt6webenginecore6-bin), and what the program
# loads at run time that no library reference shows: the web engine's
# resources and locales; Qt's platform plugins (the X11 window and the XEmbed
# tray); Qt's translations (the message boxes' buttons); the CJK font the page
# is drawn with; and the session bus over which the tray (StatusNotifierItem),
# the notifications and the desktop portal are reached.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webengine6-data, qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk, default-dbus-session-bus | dbus-session-bus"
)
include(CPack)

# --- Tests of the package ------------------------------------------------------------
if(NOT TIDEX_BUILD_TESTS)
  return()
endif()
# The entry, the metainfo and the manuals as the validators and man see them.
# The contract's commands, which --help and tidex-cli(1) must both hold.
list(JOIN TIDEX_CONTRACT_COMMANDS " " tidex_command_words)
add_test(NAME package-metadata
         COMMAND ${CMAKE_SOURCE_DIR}/tests/package/metadata_test.sh ${CMAKE_SOURCE_DIR}
                 $<TARGET_FILE:tidex> $<TARGET_FILE:tidex-cli> ${TIDEX_MAN_DIR} ${PROJECT_VERSION}
                 "${tidex_command_words}")
set_tests_properties(package-metadata PROPERTIES ENVIRONMENT "LANG=C.UTF-8")
# The .deb built, checked by lintian, and (as root) installed, used and removed
# again; it skips (77) the installation when not run as root. It waits for
# dpkg's lock and for any other run of itself on the machine, within bounds.
add_test(NAME package COMMAND ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh ${CMAKE_BINARY_DIR}
                              ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200
                                        ENVIRONMENT "LANG=C.UTF-8")
