# Icons, the desktop installation and the Debian package.
#
#   cmake --install build [--prefix /usr]        binary, assets, desktop entry, icons
#   (cd build && cpack -G DEB)                   quorvel_<version>_<arch>.deb
#
# Layout below the prefix: bin/quorvel, share/quorvel/assets/ (found by the game as
# ../share/quorvel/assets beside its binary), share/applications/quorvel.desktop,
# share/icons/hicolor/<n>x<n>/apps/quorvel.png and share/icons/hicolor/scalable/apps/quorvel.svg.

set(QUORVEL_ICON_SVG ${PROJECT_SOURCE_DIR}/assets/icons/quorvel.svg)
set(QUORVEL_ICON_SIZES 16 24 32 48 64 128 256 512)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_outputs)
  foreach(n ${QUORVEL_ICON_SIZES})
    set(out ${CMAKE_BINARY_DIR}/icons/hicolor/${n}x${n}/apps/quorvel.png)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${n}x${n}/apps
      COMMAND ${RSVG_CONVERT} -w ${n} -h ${n} ${QUORVEL_ICON_SVG} -o ${out}
      DEPENDS ${QUORVEL_ICON_SVG} VERBATIM)
    list(APPEND icon_outputs ${out})
  endforeach()
  # The window's own icon, read by the game from its assets.
  set(window_icon ${CMAKE_BINARY_DIR}/assets/icon.png)
  add_custom_command(OUTPUT ${window_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/hicolor/64x64/apps/quorvel.png ${window_icon}
    DEPENDS ${CMAKE_BINARY_DIR}/icons/hicolor/64x64/apps/quorvel.png VERBATIM)
  add_custom_target(quorvel_icons ALL DEPENDS ${icon_outputs} ${window_icon})
  foreach(n ${QUORVEL_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/${n}x${n}/apps/quorvel.png
            DESTINATION share/icons/hicolor/${n}x${n}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): no PNG icons, the window has none")
endif()

install(TARGETS quorvel RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION share/quorvel/assets)
# The sample tour the no-display message offers.
install(FILES ${PROJECT_SOURCE_DIR}/scripts/examples/tour.txt DESTINATION share/quorvel/examples)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/quorvel.desktop DESTINATION share/applications)
install(FILES ${QUORVEL_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps)
# The licence: GPL-3.0-or-later for the program, the art's own licences beside it.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION share/doc/quorvel)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <dev@quorvel.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Paint-by-number colouring game")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick a colour and fill the zones that carry its number until the picture is complete. Hints, fills and auto-fill help; finished pictures replay and can be saved.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The library packages the binary links against (SDL2, FFmpeg, cairo, potrace, ICU, ...), found by
# dpkg-shlibdeps; ICU named as well, since its line breaking data (in libicu72) is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libicu72")
include(CPack)
