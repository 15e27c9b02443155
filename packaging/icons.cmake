# SPDX-License-Identifier: MIT
# A program's icons as PNG files in the hicolor theme, drawn at build time from its SVG with
# rsvg-convert: the toolkit here has no SVG loader, and a desktop's menus and taskbars look
# for these sizes. The same files are installed and built into the program as resources
# (under :/icons/NAME/), so that its windows carry the icon from the build tree as well.
find_program(VYR_RSVG_CONVERT rsvg-convert)
if(NOT VYR_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing, which draws the programs' icons: run scripts/setup.sh as root (librsvg2-bin)")
endif()

# add_program_icons(TARGET NAME SVG): the icons of the program TARGET, named NAME.
function(add_program_icons target name svg)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(apps ${dir}/hicolor/${size}x${size}/apps)
    add_custom_command(
      OUTPUT ${apps}/${name}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${apps}
      COMMAND ${VYR_RSVG_CONVERT} --width=${size} --height=${size} --output=${apps}/${name}.png ${svg}
      DEPENDS ${svg}
      COMMENT "Icon ${name} ${size}x${size}"
      VERBATIM)
    list(APPEND pngs ${apps}/${name}.png)
    install(FILES ${apps}/${name}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  qt_add_resources(${target} ${name}_icons PREFIX /icons/${name} BASE ${dir} FILES ${pngs})
endfunction()
