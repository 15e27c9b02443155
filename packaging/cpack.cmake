# SPDX-License-Identifier: MIT
# One Debian package per program, built with CPack's DEB generator (scripts/package.sh):
# vyr-render (no Qt), vyr (the editor, with the help page and the samples), huemix, and the
# browser page vyr-web (architecture all, when the web build is given).
# Dependencies on libraries come from dpkg-shlibdeps; what no library link shows is added by
# hand. No maintainer scripts: the system's triggers update the desktop, icon and MIME
# databases.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vyr)
set(CPACK_PACKAGE_VENDOR "The VYR developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VYR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL ${packages})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VYR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# TEXT draws with the IPA Gothic faces; the editor opens its help page through xdg-open.
# vyr-render loads libarchive only at a class's first archive, fontconfig and FreeType at the
# first text, libpng and libjpeg at the first picture of their format, so the package names
# them here: the shared-library scan sees only what the program links.
set(CPACK_DEBIAN_VYR-RENDER_PACKAGE_NAME vyr-render)
set(CPACK_DEBIAN_VYR-RENDER_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_VYR-RENDER_PACKAGE_DEPENDS
    "fonts-ipafont-gothic, libarchive13 | libarchive13t64, libfontconfig1, libfreetype6, libpng16-16 | libpng16-16t64, libjpeg62-turbo")
set(CPACK_COMPONENT_VYR-RENDER_DESCRIPTION
    "command-line renderer of the VYR drawing language
vyr-render runs VYR drawing programs without a window or a display and saves
the picture as PNG, BMP or JPEG, exactly as the editor vyr draws it. In its
class mode it renders a whole class's programs at once, with a report and a
page that shows every picture. It needs no graphical toolkit, for servers and
scripts.")

set(CPACK_DEBIAN_VYR_PACKAGE_NAME vyr)
set(CPACK_DEBIAN_VYR_PACKAGE_SECTION education)
# In a plain window-manager session xdg-utils tells a file's type with mimetype, from
# libfile-mimeinfo-perl, and only without it asks file(1), which calls a .vyr file
# text/plain and hands it to a text editor: with it, xdg-open opens .vyr files with vyr.
set(CPACK_DEBIAN_VYR_PACKAGE_DEPENDS "vyr-render (= ${PROJECT_VERSION}), fonts-ipafont-gothic, libfile-mimeinfo-perl")
set(CPACK_DEBIAN_VYR_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_COMPONENT_VYR_DESCRIPTION
    "editor and interpreter for the VYR drawing language
VYR is a small line-oriented drawing language with a Japanese user interface,
made for learners. Type a program into the list, one statement per line, run
it and see the picture; the first statement that cannot run is shown with its
line number. Programs are .vyr files; pictures are saved as BMP or JPEG.
The package holds the help page and sample programs in /usr/share/vyr.")

set(CPACK_DEBIAN_HUEMIX_PACKAGE_NAME huemix)
set(CPACK_DEBIAN_HUEMIX_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_HUEMIX_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_COMPONENT_HUEMIX_DESCRIPTION
    "colour mixer with red, green and blue sliders
Huemix mixes a colour from red, green and blue levels (0 to 255), shows it in
a swatch and gives each level in hexadecimal and decimal, so that the
hexadecimal boxes read as a web-page colour.")

# The page is the same file on every machine: a script with the interpreter as WebAssembly
# inside, run by the browser, so it links no library of the system.
set(CPACK_DEBIAN_VYR-WEB_PACKAGE_NAME vyr-web)
set(CPACK_DEBIAN_VYR-WEB_PACKAGE_SECTION education)
set(CPACK_DEBIAN_VYR-WEB_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_VYR-WEB_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_VYR-WEB_DESCRIPTION
    "VYR drawing language in the web browser
A single web page with the VYR interpreter built as WebAssembly: learners
write, run, save and reopen VYR drawing programs and save their pictures with
nothing but a browser, drawing the same pixels as vyr-render. The page needs
no network and no server program: a school's web server hands it out as a
static file, or it is opened straight from the disk.
The package holds the page and its help page in /usr/share/vyr-web, with the
web app manifest, icons and service worker that keep the page for use offline
where a school's server gives it over HTTPS.")

include(CPack)
