# SPDX-License-Identifier: MIT
# The help page as installed: in the source tree it lies beside the sample programs and says
# they are in "this folder"; installed, it lies in share/vyr and the samples in
# share/vyr/examples/, so it names that folder instead.
#   cmake -DSOURCE=PAGE -DOUTPUT=PAGE -DEXAMPLES=/usr/share/vyr/examples/ -P installed_help.cmake
file(READ "${SOURCE}" page)
set(here "<p>このフォルダには見本のプログラム")
set(there "<p><code>${EXAMPLES}</code> には見本のプログラム")
string(FIND "${page}" "${there}" done)
if(NOT done EQUAL -1)
  return()
endif()
string(FIND "${page}" "${here}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} no longer says where the sample programs are (\"${here}\"): say it for the installed page here")
endif()
string(REPLACE "${here}" "${there}" page "${page}")
file(WRITE "${OUTPUT}.new" "${page}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
