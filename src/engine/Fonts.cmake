# Copies the fonts the engine draws text with into ${CMAKE_BINARY_DIR}/assets/fonts at build time,
# from the Debian packages fonts-noto-core and fonts-droid-fallback.
set(QUORVEL_FONT_FILES
  /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
  /usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf
  /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
set(QUORVEL_FONT_OUTPUTS)
foreach(font ${QUORVEL_FONT_FILES})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font ${font} is missing: install fonts-noto-core and fonts-droid-fallback (scripts/deps.sh)")
  endif()
  get_filename_component(fname ${font} NAME)
  set(out ${CMAKE_BINARY_DIR}/assets/fonts/${fname})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${out}
    DEPENDS ${font} COMMENT "Copying font ${fname}" VERBATIM)
  list(APPEND QUORVEL_FONT_OUTPUTS ${out})
endforeach()
add_custom_target(quorvel_fonts ALL DEPENDS ${QUORVEL_FONT_OUTPUTS})
add_dependencies(quorvel_engine quorvel_fonts)
